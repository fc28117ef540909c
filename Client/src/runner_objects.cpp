/*
 * Removes by name what a runner left in shared memory: its unfinished segments, found by scanning
 * the shared directory for its process id, then the mutex and condition whose names derive from
 * its base name. The destructor does this unless remove has already been called. A negative
 * process id or a base name that is_object_name rejects makes its part be passed over.
 */
#include "runner_objects.hpp"

#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <filesystem>
#include <vector>

#include "protocol.hpp"

namespace k7m::client {

namespace bip = boost::interprocess;

namespace {

// The segments the runner `process_id` was building when it ended.
std::vector<std::string> pending_segments(long long process_id) {
    std::vector<std::string> names;
    // Errors go to `ec` and end the scan with the names found so far: a directory that cannot be
    // opened gives an empty list instead of an exception, as the destructor comes through here.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(protocol::kSharedDirectory, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (protocol::is_pending_name_of(name, process_id)) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

RunnerObjects::~RunnerObjects() {
    if (!removed_) remove();
}

void RunnerObjects::remove() {
    removed_ = true;
    if (process_id_ >= 0) {
        for (const auto& name : pending_segments(process_id_))
            bip::shared_memory_object::remove(name.c_str());
    }
    if (!protocol::is_object_name(base_name_)) return;
    bip::named_mutex::remove(protocol::mutex_name(base_name_).c_str());
    bip::named_condition::remove(protocol::condition_name(base_name_).c_str());
}

bool RunnerObjects::present() const {
    if (!protocol::is_object_name(base_name_)) return false;
    try {
        bip::named_mutex mutex(bip::open_only, protocol::mutex_name(base_name_).c_str());
        bip::named_condition condition(bip::open_only,
                                       protocol::condition_name(base_name_).c_str());
        return true;
    } catch (const bip::interprocess_exception&) {
        return false;
    }
}

}  // namespace k7m::client
