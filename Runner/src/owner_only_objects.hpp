// The runner's named objects (mutex, condition, array segments) hold a user's
// result data in a folder every account can list, so each is created for its
// owner alone: mode 0600 whatever the umask, or on Windows an access list for
// the user and SYSTEM that inherits nothing from the folder.
#pragma once

#include <boost/interprocess/permissions.hpp>
#include <string>

namespace k7m {

// What each creating call takes. Throws std::runtime_error when the system
// cannot say who the current user is (on Windows), so that nothing is made
// with the folder's own access list instead.
boost::interprocess::permissions owner_only_permissions();

// After the named mutex `name` was created: where the umask took owner bits
// from its mode (the creating call leaves no descriptor to correct them
// through), gives them back, so that the client can open it. Throws
// std::runtime_error when that fails.
void keep_mutex_usable(const std::string& name);

}  // namespace k7m
