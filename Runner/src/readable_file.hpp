// The "can this be opened for reading" test that start-up and INITIALIZE make
// before they hand a path on.
#pragma once

#include <string>

namespace k7m {

// True when `path` names a file that opens for reading. A directory does not
// count, although some systems let it be opened.
bool opens_for_reading(const std::string& path);

}  // namespace k7m
