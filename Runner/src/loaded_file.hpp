// Which file the loader took a piece of loaded code from.
#pragma once

#include <string>

namespace k7m {

// The path of the executable or shared library whose code holds `address`, as
// the loader names it; empty where the platform cannot tell.
std::string loaded_file_of(const void* address);

}  // namespace k7m
