/*
 * Points descriptor 1 of the whole process at a capture file and back again. The number
 * divert_standard_output returns is a duplicate of the former descriptor, which
 * restore_standard_output must receive once, since it closes it; take_contents empties the capture
 * so that it can be filled again.
 */
#include <io.h>

#include "library_output_system.hpp"

namespace k7m::detail {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

// Windows gives threads no descriptors of their own: every call diverts.
bool give_thread_own_output(std::FILE*) {
    return false;
}

int divert_standard_output(std::FILE* capture) {
    const int saved = ::_dup(kStandardOutput);
    if (saved < 0) return -1;
    if (::_dup2(::_fileno(capture), kStandardOutput) < 0) {
        ::_close(saved);
        return -1;
    }
    return saved;
}

void restore_standard_output(int saved) {
    ::_dup2(saved, kStandardOutput);
    ::_close(saved);
}

std::string take_contents(std::FILE* capture) {
    std::string text;
    std::fflush(capture);
    std::rewind(capture);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, capture)) > 0;)
        text.append(block, n);
    ::_chsize(::_fileno(capture), 0);
    std::rewind(capture);
    return text;
}

}  // namespace k7m::detail
