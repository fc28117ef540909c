// The acknowledgement wait: the runner holds the named mutex while it serves
// and gives it up only inside this wait, so a client can lock, notify and
// unlock only once the runner is really waiting.
#pragma once

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <boost/interprocess/sync/scoped_lock.hpp>

namespace k7m {

using NamedLock = boost::interprocess::scoped_lock<boost::interprocess::named_mutex>;

inline constexpr long kAcknowledgementMicroseconds = 2'000'000;

// Waits at most two seconds for the client's notification; false on time-out.
// After a batch with more to come the deadline is the system time plus two
// seconds; after the final batch the wait is a duration of 2000 ms.
bool await_acknowledgement(boost::interprocess::named_condition& condition, NamedLock& lock,
                           bool final_batch);

}  // namespace k7m
