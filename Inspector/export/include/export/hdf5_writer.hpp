// The HDF5 file of `export`, written one array at a time in the layout of
// export_layout.hpp. Root attributes: source_file, program, time_stamp,
// highest_qel_number, header, geometry_names, result_names (string lists)
// and skipped_qel_numbers (arrays the runner does not hand out). Each dataset
// holds its array in the machine's byte order, with the attributes qel_number
// and type_code, and name and index when a name lists it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "export/hdf5_handle.hpp"
#include "export/hdf5_parts.hpp"
#include "model/array_view.hpp"
#include "model/file_facts.hpp"

namespace k7m::inspector {

class Hdf5Writer {
  public:
    // Creates `path`, replacing its contents, with the file-access
    // properties `access` (H5P_DEFAULT: a file on disk; HDF5's core driver
    // keeps it in memory). HDF5's own error printing is turned off: failures
    // come back as InspectorError.
    explicit Hdf5Writer(const std::filesystem::path& path, hid_t access = H5P_DEFAULT);

    void write_facts(const FileFacts& facts);
    // `written` is told of each slice written.
    void write_array(const ArrayView& array, const WrittenBytes& written = {});
    void write_skipped(const std::vector<std::int32_t>& qel_numbers);

    // Flushes and closes the file; throws if HDF5 could not.
    void close();

    // The open file, to read what was written before close() (a file in
    // memory is gone once closed).
    hid_t file() const { return file_.get(); }

  private:
    GroupHandle group_for(const ArrayView& array);

    FileHandle file_;
    std::set<std::string> group_names_;  // groups made so far
};

}  // namespace k7m::inspector
