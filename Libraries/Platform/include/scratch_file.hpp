// A new temporary file for reading and writing, deleted by the system when
// it is closed (or when the process ends).
#pragma once

#include <cstdio>

namespace qel::platform {

// Null on failure, with errno set where the system tells why.
std::FILE* open_scratch_file();

}  // namespace qel::platform
