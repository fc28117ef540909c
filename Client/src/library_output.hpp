// What the result library prints on its standard output (its unit 6: the
// file library's errors while a file is opened, the recall's failures) when
// it runs in this process. Such lines belong to the File that made them,
// never on the caller's standard output.
//
// The library's calls all run on one thread of their own (loaded_library.hpp).
// On Linux that thread has a table of file descriptors of its own, whose
// standard output is a capture file: nothing the library writes reaches the
// process's standard output, and other threads' output is untouched. Where
// the system refuses that (another system, a sandbox without the call),
// each call diverts the process's standard output to the capture file for
// its duration instead: what another thread writes to it meanwhile is taken
// too.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace k7m::detail {

class LibraryOutput {
  public:
    // On the library's thread, before its first call.
    LibraryOutput();
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    // Around each call, on the library's thread.
    void begin();
    // The lines the call printed.
    std::vector<std::string> end();

    // Whether the library's thread has a standard output of its own.
    bool thread_own() const { return thread_own_; }

  private:
    std::FILE* capture_ = nullptr;
    int saved_ = -1;  // the process's standard output while a call diverts it
    bool thread_own_ = false;
};

// Writes out what this process buffered for its standard output (C stdio and
// std::cout), on the caller's thread before a call: the library's flushes
// would otherwise carry it into the capture.
void flush_standard_output();

}  // namespace k7m::detail
