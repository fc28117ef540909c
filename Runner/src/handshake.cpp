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

// What the condition's wait gives up at its start and takes back at its end,
// here with a time limit. A failure cannot leave the condition's wait by an
// exception; it is noted instead (the lock then owns nothing).
//
// The condition reaches it in one of two ways, depending on how the named
// objects are built: through the lock's own lock() and unlock() (POSIX
// semaphores), or through the mutex the lock names (the emulated objects on
// Windows), which would otherwise be the named mutex itself, locked again
// without any limit. So this stands in for both the lock and its mutex.
class TimedRelock {
  public:
    using internal_mutex_type = TimedRelock;

    TimedRelock(NamedLock& lock, std::chrono::milliseconds limit) : lock_(lock), limit_(limit) {}

    TimedRelock& internal_mutex() { return *this; }
    void unlock() { lock_.unlock(); }
    void lock() {
        const auto give_up = Clock::now() + limit_;
        while (!lock_.timed_lock(system_time_after(kSlice))) {
            if (stop_signal() != 0 || Clock::now() >= give_up) return;
        }
    }
    bool owns() const { return lock_.owns(); }

  private:
    NamedLock& lock_;
    std::chrono::milliseconds limit_;
};

// The lock handed to the condition's wait.
class ReturningLock {
  public:
    using mutex_type = TimedRelock;

    explicit ReturningLock(TimedRelock& relock) : relock_(relock) {}

    void unlock() { relock_.unlock(); }
    void lock() { relock_.lock(); }
    mutex_type* mutex() const { return &relock_; }
    explicit operator bool() const { return relock_.owns(); }

  private:
    TimedRelock& relock_;
};

}  // namespace

bool await_acknowledgement(bip::named_condition& condition, NamedLock& lock,
                           std::chrono::milliseconds return_limit) {
    // One wait, not slices of it: a client that locks the mutex while the
    // runner is between two slices would notify nobody and be lost. A stop
    // signal is therefore seen when the wait ends, within its two seconds.
    TimedRelock relock(lock, return_limit);
    ReturningLock returning(relock);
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
