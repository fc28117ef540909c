// Failures the client reports to its caller.
#pragma once

#include <stdexcept>

namespace k7m::client {

class ClientError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The runner ended, closed its output or stopped answering.
class RunnerGone : public ClientError {
  public:
    using ClientError::ClientError;
};

// A reply that the protocol does not allow at that point.
class ProtocolError : public ClientError {
  public:
    using ClientError::ClientError;
};

}  // namespace k7m::client
