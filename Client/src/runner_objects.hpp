// The named mutex and condition of the runner a session talks to, and the
// segment it may be building (protocol::pending_name). A runner
// removes them when it ends normally; one that was killed or crashed cannot,
// so the client removes them by their base name once the runner is gone.
#pragma once

#include <string>

namespace k7m::client {

class RunnerObjects {
  public:
    RunnerObjects() = default;
    // Removes the objects, if a base name is known.
    ~RunnerObjects();
    RunnerObjects(const RunnerObjects&) = delete;
    RunnerObjects& operator=(const RunnerObjects&) = delete;

    // The base name from the runner's INITIALIZE reply.
    void name(std::string base_name) { base_name_ = std::move(base_name); }

    // Removes both objects by name; call only once the runner has ended.
    // Objects that are gone already are no error.
    void remove() const;

  private:
    std::string base_name_;
};

}  // namespace k7m::client
