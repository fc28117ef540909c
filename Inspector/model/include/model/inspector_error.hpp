// Failures qel reports to its user as one line on standard error.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace k7m::inspector {

// Something about the user's request or file: not a fault of qel or the runner.
class InspectorError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The reader of qel's standard output went away (`qel dump ... | head`):
// not a failure, qel ends quietly, as grep does.
class OutputClosed : public InspectorError {
  public:
    OutputClosed() : InspectorError("the reader of the output has gone") { reader_gone() = true; }

    // Whether one was thrown: a stream that failed then, and is flushed
    // later, fails for that reason (errno no longer says so).
    static bool& reader_gone() {
        static bool gone = false;
        return gone;
    }
};

// "cannot write <what>" and the system's reason for the last failed call;
// OutputClosed when that is a pipe no one reads any more.
[[noreturn]] inline void write_failed(const std::string& what) {
    const int reason = errno;
    if (reason == EPIPE) throw OutputClosed();
    throw InspectorError(
        "cannot write " + what +
        (reason != 0 ? " (" + std::generic_category().message(reason) + ")" : std::string()));
}

}  // namespace k7m::inspector
