// The acknowledgement wait: the runner holds the named mutex while it serves
// and gives it up only inside this wait, so a client can lock, notify and
// unlock only once the runner is really waiting.
#pragma once

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <boost/interprocess/sync/scoped_lock.hpp>
#include <chrono>

#include "protocol.hpp"

namespace k7m {

using NamedLock = boost::interprocess::scoped_lock<boost::interprocess::named_mutex>;

inline constexpr long kAcknowledgementMicroseconds =
    std::chrono::microseconds(protocol::kAcknowledgementWait).count();

// How long the runner waits to take its mutex back when the wait ends. The
// client holds it only to notify; one that died holding it would otherwise
// keep the runner waiting for good.
inline constexpr std::chrono::milliseconds kMutexReturnLimit{10'000};

// Waits at most two seconds for the client's notification; false on
// time-out. Throws
// MutexNotReturned when the mutex is not back within `return_limit` (the lock
// then owns nothing), and StopRequested when a stop signal came meanwhile.
bool await_acknowledgement(boost::interprocess::named_condition& condition, NamedLock& lock,
                           std::chrono::milliseconds return_limit = kMutexReturnLimit);

}  // namespace k7m
