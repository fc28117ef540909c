// `qel export` of a build without the HDF5 library: the command exists, so
// that a script learns why it cannot export, and it writes nothing.
#include "commands.hpp"
#include "model/inspector_error.hpp"

namespace k7m::inspector {

int run_export(const CommonOptions&, const ExportOptions& options) {
    throw InspectorError("this build has no HDF5 export, " + options.output +
                         " is not written (qel dump --format npy writes one array)");
}

}  // namespace k7m::inspector
