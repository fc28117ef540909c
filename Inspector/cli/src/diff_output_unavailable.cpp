// `qel diff --output` of a build without the HDF5 library: refused before
// anything is compared.
#include "diff_output.hpp"
#include "model/inspector_error.hpp"

namespace k7m::inspector {

struct DiffOutput::State {};

DiffOutput::DiffOutput(const std::string& path, k7m::File&, const std::string&, const std::string&,
                       std::size_t) {
    throw InspectorError("this build has no HDF5, --output " + path + " is not written");
}

DiffOutput::~DiffOutput() = default;

void DiffOutput::add(const ComparedPair&) {}

void DiffOutput::commit() {}

}  // namespace k7m::inspector
