// Failures that end the command loop. A failure without a reason text ends the
// runner silently; every other exception leaving `run` is reported with its
// reason on standard error.
#pragma once

#include <exception>
#include <stdexcept>

namespace k7m {

class SilentStop : public std::exception {
  public:
    const char* what() const noexcept override { return ""; }
};

// The client left a list batch unacknowledged.
class AcknowledgementMissing : public SilentStop {};

// Start-up failed after its message (if any) was written.
class StartupFailure : public SilentStop {};

// A stop signal came; the runner tears down and ends with 128 + the signal.
class StopRequested : public SilentStop {};

// A reply could not be written: the client no longer reads.
class ReplyNotWritten : public SilentStop {};

// The client kept the runner's mutex after an acknowledgement (it died
// holding it, most likely).
class MutexNotReturned : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The library could not reserve its work array, so no file can be recalled.
class WorkArrayNotReserved : public std::runtime_error {
  public:
    WorkArrayNotReserved()
        : std::runtime_error(
              "cannot reserve the work array: the system refused the address space for it") {}
};

}  // namespace k7m
