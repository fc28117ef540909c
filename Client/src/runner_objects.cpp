/*
 * Turns the stored base name into the names of three shared objects and removes each one; the
 * destructor takes the same path.
 */
#include "runner_objects.hpp"

#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>

#include "protocol.hpp"

namespace k7m::client {

namespace bip = boost::interprocess;

RunnerObjects::~RunnerObjects() {
    remove();
}

void RunnerObjects::remove() const {
    if (base_name_.empty()) return;
    // A base name that fails the protocol's check leads to no removal at all.
    if (!protocol::is_object_name(base_name_)) return;
    bip::named_mutex::remove(protocol::mutex_name(base_name_).c_str());
    bip::named_condition::remove(protocol::condition_name(base_name_).c_str());
    bip::shared_memory_object::remove(protocol::pending_name(base_name_).c_str());
}

}  // namespace k7m::client
