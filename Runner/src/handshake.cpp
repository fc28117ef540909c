#include "handshake.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <chrono>

namespace k7m {

bool await_acknowledgement(boost::interprocess::named_condition& condition, NamedLock& lock,
                           bool final_batch) {
    if (final_batch) {
        return condition.wait_for(lock, std::chrono::milliseconds(2000)) ==
               boost::interprocess::cv_status::no_timeout;
    }
    const auto deadline = boost::posix_time::microsec_clock::universal_time() +
                          boost::posix_time::microseconds(kAcknowledgementMicroseconds);
    return condition.timed_wait(lock, deadline);
}

}  // namespace k7m
