// The client's side of the batch hand-shake: lock the runner's named mutex
// (which succeeds only while the runner waits), notify its condition, unlock.
#pragma once

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <chrono>
#include <string>

#include "runner_process.hpp"

namespace k7m::client {

class Acknowledger {
  public:
    // Opens the mutex and condition of the runner called `base_name`.
    explicit Acknowledger(const std::string& base_name);

    // Throws RunnerGone when the runner ends first or does not wait within `timeout`.
    void acknowledge(RunnerProcess& runner, std::chrono::milliseconds timeout);

  private:
    boost::interprocess::named_mutex mutex_;
    boost::interprocess::named_condition condition_;
};

}  // namespace k7m::client
