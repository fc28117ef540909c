// Identities of a runner and of its shared-memory segments.
#pragma once

#include <boost/uuid/uuid.hpp>
#include <string>

#include "protocol.hpp"

namespace k7m {

// A random version-4 UUID from the one process-wide generator.
boost::uuids::uuid draw_uuid();

// "K7M_" followed by the 36-character text of `id`.
std::string k7m_name(const boost::uuids::uuid& id);

using protocol::condition_name;
using protocol::mutex_name;

}  // namespace k7m
