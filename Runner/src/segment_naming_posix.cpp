#include <unistd.h>

#include <boost/uuid/uuid_io.hpp>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "protocol.hpp"
#include "runner_names.hpp"
#include "segment_naming.hpp"

namespace k7m {

namespace {

std::string in_shared_folder(const std::string& name) {
    return std::string(protocol::kSharedDirectory) + "/" + name;
}

}  // namespace

std::string building_name(const std::string&) {
    return protocol::pending_name(::getpid(), boost::uuids::to_string(draw_uuid()));
}

void rename_segment(const std::string& from, const std::string& to) {
    // A segment is a file of the shared folder; renaming it leaves its
    // mapping and contents as they are.
    if (std::rename(in_shared_folder(from).c_str(), in_shared_folder(to).c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot name segment " + to);
}

}  // namespace k7m
