/*
 * Turns negative HDF5 results into InspectorErrors that give the reason found on the library's
 * error stack.
 */
#include "hdf5_handle.hpp"

#include "inspector_error.hpp"

namespace k7m::inspector {

namespace {

herr_t keep_innermost(unsigned, const H5E_error2_t* entry, void* data) {
    // The walk goes from the API call inwards, so each description replaces the one before and the
    // innermost stays.
    if (entry->desc && *entry->desc) *static_cast<std::string*>(data) = entry->desc;
    return 0;
}

}  // namespace

std::string hdf5_reason() {
    std::string reason;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, keep_innermost, &reason);
    return reason;
}

hid_t checked(hid_t id, const std::string& what) {
    if (id < 0) {
        const std::string reason = hdf5_reason();
        throw InspectorError("cannot " + what + (reason.empty() ? "" : ": " + reason));
    }
    return id;
}

void checked(herr_t status, const std::string& what) {
    checked(static_cast<hid_t>(status), what);
}

}  // namespace k7m::inspector
