#include "owner_only_objects.hpp"

#include <stdexcept>

#include "owner_only.hpp"
#include "protocol.hpp"

namespace k7m {

boost::interprocess::permissions owner_only_permissions() {
    const auto access = qel::platform::owner_only_access();
#ifdef _WIN32
    if (access == nullptr)
        throw std::runtime_error("cannot describe owner-only access for the current user");
#endif
    return boost::interprocess::permissions(access);
}

void keep_mutex_usable([[maybe_unused]] const std::string& name) {
#if defined(BOOST_INTERPROCESS_NAMED_MUTEX_USES_POSIX_SEMAPHORES)
    // A named semaphore, kept by the C library as "sem.NAME" in the shared folder.
    const std::string file = std::string(protocol::kSharedDirectory) + "/sem." + name;
    if (!qel::platform::restore_owner_access(file))
        throw std::runtime_error("cannot give the owner access to " + file);
#endif
}

}  // namespace k7m
