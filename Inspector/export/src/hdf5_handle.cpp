#include "export/hdf5_handle.hpp"

#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace {

herr_t keep_innermost(unsigned, const H5E_error2_t* entry, void* data) {
    if (entry->desc && *entry->desc) *static_cast<std::string*>(data) = entry->desc;
    return 0;
}

// A failed system call is described with the call's details ("file write
// failed: time = ..., errno = 28, error message = 'No space left on device',
// ..."): the system's message is what a user needs.
std::string system_message(const std::string& description) {
    constexpr std::string_view kMarker = "error message = '";
    const auto start = description.find(kMarker);
    if (start == std::string::npos) return description;
    const auto from = start + kMarker.size();
    const auto end = description.find('\'', from);
    return description.substr(from, end == std::string::npos ? end : end - from);
}

}  // namespace

std::string hdf5_reason() {
    std::string reason;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, keep_innermost, &reason);
    return system_message(reason);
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
