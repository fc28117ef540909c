// The "can this be opened for reading" test that start-up and INITIALIZE make
// before they hand a path on.
#pragma once

#include <string>

namespace k7m {

// True when `path` names a regular file (links followed) that opens for
// reading. Anything else (a directory, a named pipe, a device) does not
// count, and the test never blocks: a named pipe without a writer would hold
// an ordinary open for good.
bool opens_for_reading(const std::string& path);

}  // namespace k7m
