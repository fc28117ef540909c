// Failures the client reports to its caller.
#pragma once

#include <exception>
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

// A wait abandoned because the interrupt check threw `reason`.
class Interrupted : public ClientError {
  public:
    explicit Interrupted(std::exception_ptr reason)
        : ClientError("interrupted"), reason_(std::move(reason)) {}
    [[noreturn]] void rethrow_reason() const { std::rethrow_exception(reason_); }

  private:
    std::exception_ptr reason_;
};

// A reply that the protocol does not allow at that point.
class ProtocolError : public ClientError {
  public:
    using ClientError::ClientError;
};

}  // namespace k7m::client
