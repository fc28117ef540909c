// The named mutex and condition of the runner a session talks to, and the
// segments it may be building (protocol::pending_name, found by the runner's
// process id). A runner removes them when it ends normally; one that was
// killed or crashed cannot, so the client removes them once the runner is gone.
#pragma once

#include <string>

namespace k7m::client {

class RunnerObjects {
  public:
    RunnerObjects() = default;
    // Removes the objects, unless that was done already.
    ~RunnerObjects();
    RunnerObjects(const RunnerObjects&) = delete;
    RunnerObjects& operator=(const RunnerObjects&) = delete;

    // The runner's process id, known once it is started.
    void runner(long long process_id) { process_id_ = process_id; }
    // The base name from the runner's INITIALIZE reply.
    void name(std::string base_name) { base_name_ = std::move(base_name); }

    // Removes the mutex and condition by name and the runner's pending
    // segments; call only once the runner has ended. Objects that are gone
    // already are no error.
    void remove();

    // Whether the runner's mutex and condition can still be opened by name.
    bool present() const;

  private:
    long long process_id_ = -1;
    std::string base_name_;
    bool removed_ = false;
};

}  // namespace k7m::client
