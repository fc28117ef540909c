// The one question qel asks the operating system about its console.
#pragma once

#include <cstdio>

namespace k7m::inspector {

// True when `stream` is connected to a terminal (not a file or a pipe).
bool is_terminal(std::FILE* stream);

}  // namespace k7m::inspector
