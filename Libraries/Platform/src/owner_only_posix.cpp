/*
 * Expresses owner-only access as mode 0600, repairs it by path after creation, and judges an open
 * descriptor by its owner and write bits.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "owner_only.hpp"

namespace qel::platform {

namespace {
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
}

AccessRights owner_only_access() {
    return kOwnerOnly;
}

bool restore_owner_access(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    if ((status.st_mode & kOwnerOnly) == kOwnerOnly) return true;
    // Created with 0600 under the umask, so only owner bits can be missing.
    return ::chmod(file.c_str(), kOwnerOnly) == 0;
}

std::string untrusted_object_reason(ObjectHandle handle) {
    struct stat status {};
    // Asking the descriptor rather than a path judges the very object that is open, even if its
    // name now leads elsewhere.
    if (::fstat(handle, &status) != 0)
        return std::string("its owner cannot be read: ") + std::strerror(errno);
    if (status.st_uid != ::geteuid())
        return "it belongs to user " + std::to_string(status.st_uid) + ", not to user " +
               std::to_string(::geteuid());
    // Only write bits count: mode 0644 passes, 0620 does not.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to it";
    return {};
}

}  // namespace qel::platform
