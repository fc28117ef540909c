/*
 * Captures what one library call prints and returns it as lines. The constructor tries to give the
 * thread its own output; failing that, begin and end divert and restore the process's output
 * around each call. Without a scratch file nothing is captured.
 */
#include <iostream>
#include <sstream>

#include "library_output.hpp"
#include "library_output_system.hpp"
#include "scratch_file.hpp"

namespace k7m::detail {

void flush_standard_output() {
    std::cout.flush();
    std::fflush(stdout);
}

LibraryOutput::LibraryOutput() : capture_(qel::platform::open_scratch_file()) {
    if (capture_ != nullptr) thread_own_ = give_thread_own_output(capture_);
}

LibraryOutput::~LibraryOutput() {
    if (capture_ != nullptr) std::fclose(capture_);
}

void LibraryOutput::begin() {
    if (capture_ == nullptr || thread_own_) return;
    std::cout.flush();
    std::fflush(stdout);
    saved_ = divert_standard_output(capture_);
}

std::vector<std::string> LibraryOutput::end() {
    // Flushed before the restore, so that text still buffered from the call lands in the capture.
    std::cout.flush();
    std::fflush(stdout);
    if (saved_ >= 0) restore_standard_output(saved_);
    saved_ = -1;
    std::vector<std::string> lines;
    if (capture_ == nullptr) return lines;
    std::istringstream text(take_contents(capture_));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace k7m::detail
