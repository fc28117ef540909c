/*
 * Flushes std::cout and then stdout, and turns a failure into OutputClosed when the reader is
 * gone, or else into an InspectorError with the system's reason if there is one.
 */
#include "output/standard_streams.hpp"

#include <cerrno>
#include <iostream>
#include <system_error>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

void finish_standard_output() {
    errno = 0;
    // Goes first, as its text may pass into stdout's buffer.
    std::cout.flush();
    const bool stream_failed = !std::cout;
    const bool flush_failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!stream_failed && !flush_failed) return;
    const int reason = errno;
    if (reason == EPIPE || OutputClosed::reader_gone()) throw OutputClosed();
    throw InspectorError(
        "cannot write to standard output" +
        (reason != 0 ? ": " + std::generic_category().message(reason) : std::string()));
}

}  // namespace k7m::inspector
