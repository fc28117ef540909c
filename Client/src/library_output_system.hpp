// The parts of LibraryOutput that each system does its own way.
#pragma once

#include <cstdio>
#include <string>

namespace k7m::detail {

// Gives the calling thread a standard output of its own, `capture`; false
// when the system cannot.
bool give_thread_own_output(std::FILE* capture);

// Points the process's standard output at `capture`; returns a descriptor
// of what it was, or -1 when it cannot.
int divert_standard_output(std::FILE* capture);
void restore_standard_output(int saved);

// What `capture` holds, which is then emptied.
std::string take_contents(std::FILE* capture);

}  // namespace k7m::detail
