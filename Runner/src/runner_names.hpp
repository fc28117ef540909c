// Identities of a runner and of its shared-memory segments.
#pragma once

#include <boost/uuid/uuid.hpp>
#include <string>

namespace k7m {

inline constexpr const char* kNamePrefix = "K7M_";

// A random version-4 UUID from the one process-wide generator.
boost::uuids::uuid draw_uuid();

// "K7M_" followed by the 36-character text of `id`.
std::string k7m_name(const boost::uuids::uuid& id);

inline std::string mutex_name(const std::string& base) {
    return base + "_mutex";
}
inline std::string condition_name(const std::string& base) {
    return base + "_cond";
}

}  // namespace k7m
