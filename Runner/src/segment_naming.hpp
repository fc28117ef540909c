// How a segment comes by its name, which differs between systems.
#pragma once

#include <string>

namespace k7m {

// The name a segment is created under: where it can later be renamed while in
// use, a pending name drawn fresh for it (protocol::pending_name), else its
// own `name`.
std::string building_name(const std::string& name);

// Renames the segment `from` to `to` in the shared folder; throws
// std::system_error on failure.
void rename_segment(const std::string& from, const std::string& to);

}  // namespace k7m
