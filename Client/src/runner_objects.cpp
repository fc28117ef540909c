#include "runner_objects.hpp"

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>

namespace k7m::client {

namespace bip = boost::interprocess;

RunnerObjects::~RunnerObjects() {
    remove();
}

void RunnerObjects::remove() const {
    if (base_name_.empty()) return;
    bip::named_mutex::remove((base_name_ + "_mutex").c_str());
    bip::named_condition::remove((base_name_ + "_cond").c_str());
}

}  // namespace k7m::client
