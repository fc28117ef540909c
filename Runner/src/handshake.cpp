#include "handshake.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <string>

#include "stop_serving.hpp"
#include "stop_signals.hpp"

namespace k7m {

namespace {

namespace bip = boost::interprocess;
using Clock = std::chrono::steady_clock;

// Taking the mutex back is tried in slices of this length, to notice a stop
// signal meanwhile.
constexpr std::chrono::milliseconds kSlice{100};

boost::posix_time::ptime system_time_after(std::chrono::milliseconds wait) {
    return boost::posix_time::microsec_clock::universal_time() +
           boost::posix_time::milliseconds(wait.count());
}

// The lock as the condition sees it: it gives the mutex up at the start of
// the wait and takes it back at the end, here with a time limit. A failure
// cannot leave the condition's wait by an exception; it is noted instead.
class ReturningLock {
  public:
    using mutex_type = bip::named_mutex;

    ReturningLock(NamedLock& lock, std::chrono::milliseconds limit) : lock_(lock), limit_(limit) {}

    void unlock() { lock_.unlock(); }
    void lock() {
        const auto give_up = Clock::now() + limit_;
        while (!lock_.timed_lock(system_time_after(kSlice))) {
            if (stop_signal() != 0 || Clock::now() >= give_up) return;
        }
    }
    mutex_type* mutex() const { return lock_.mutex(); }
    explicit operator bool() const { return lock_.owns(); }

  private:
    NamedLock& lock_;
    std::chrono::milliseconds limit_;
};

}  // namespace

bool await_acknowledgement(bip::named_condition& condition, NamedLock& lock,
                           std::chrono::milliseconds return_limit) {
    // One wait, not slices of it: a client that locks the mutex while the
    // runner is between two slices would notify nobody and be lost. A stop
    // signal is therefore seen when the wait ends, within its two seconds.
    ReturningLock returning(lock, return_limit);
    const bool notified = condition.timed_wait(
        returning, boost::posix_time::microsec_clock::universal_time() +
                       boost::posix_time::microseconds(kAcknowledgementMicroseconds));
    if (stop_signal() != 0) throw StopRequested();
    if (!lock.owns()) {
        throw MutexNotReturned("the client did not give the runner's mutex back within " +
                               std::to_string(return_limit.count() / 1000) + " s");
    }
    return notified;
}

}  // namespace k7m
