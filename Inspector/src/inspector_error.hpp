// Failures qel reports to its user as one line on standard error.
#pragma once

#include <stdexcept>

namespace k7m::inspector {

// Something about the user's request or file: not a fault of qel or the runner.
class InspectorError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace k7m::inspector
