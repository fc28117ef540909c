// `qel diff --output DIFF.nc`: the file of differences (export/difference_file.hpp),
// written complete or not at all. A build without HDF5 refuses it.
#pragma once

#include <cstddef>
#include <k7m/file.hpp>
#include <memory>
#include <string>

#include "diff/diff_files.hpp"

namespace k7m::inspector {

class DiffOutput {
  public:
    // Throws InspectorError when `path` may not be written (see PendingFile),
    // is one of the files compared, or this build has no HDF5.
    DiffOutput(const std::string& path, k7m::File& a, const std::string& path_a,
               const std::string& path_b, std::size_t worst_kept);
    ~DiffOutput();
    DiffOutput(const DiffOutput&) = delete;
    DiffOutput& operator=(const DiffOutput&) = delete;

    void add(const ComparedPair& pair);
    // Finishes the file and puts it in place.
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace k7m::inspector
