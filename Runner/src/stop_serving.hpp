// Failures that end the command loop. A failure without a reason text ends the
// runner silently; every other exception leaving `run` is reported with its
// reason on standard error.
#pragma once

#include <exception>

namespace k7m {

class SilentStop : public std::exception {
  public:
    const char* what() const noexcept override { return ""; }
};

// The client left a list batch unacknowledged.
class AcknowledgementMissing : public SilentStop {};

// Start-up failed after its message (if any) was written.
class StartupFailure : public SilentStop {};

}  // namespace k7m
