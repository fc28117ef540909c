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

// "cannot write <what>" and the system's reason for the last failed call.
[[noreturn]] inline void write_failed(const std::string& what) {
    const int reason = errno;
    throw InspectorError(
        "cannot write " + what +
        (reason != 0 ? " (" + std::generic_category().message(reason) + ")" : std::string()));
}

}  // namespace k7m::inspector
