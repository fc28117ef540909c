/*
 * Wakes a runner that waits on its named condition: both objects are opened, not created, so the
 * runner must have made them first, and the lock is tried in 50 ms slices that recheck the runner,
 * the interrupt and the deadline.
 */
#include "acknowledger.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "client_error.hpp"
#include "protocol.hpp"

namespace k7m::client {

namespace bip = boost::interprocess;

Acknowledger::Acknowledger(const std::string& base_name)
    : mutex_(bip::open_only, protocol::mutex_name(base_name).c_str()),
      condition_(bip::open_only, protocol::condition_name(base_name).c_str()) {}

void Acknowledger::acknowledge(RunnerProcess& runner, std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    // Short slices: a runner that died holding the mutex must not hang us.
    while (!mutex_.timed_lock(boost::posix_time::microsec_clock::universal_time() +
                              boost::posix_time::milliseconds(50))) {
        if (!runner.running()) throw RunnerGone("the runner ended before the acknowledgement");
        runner.check_interrupt();
        // Tested after a failed slice, so the lock is tried once even with a zero timeout.
        if (std::chrono::steady_clock::now() > give_up)
            throw RunnerGone("the runner does not wait for an acknowledgement");
    }
    condition_.notify_one();
    mutex_.unlock();
}

}  // namespace k7m::client
