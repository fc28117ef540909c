// How a segment comes by its name, which differs between systems.
#pragma once

#include <string>

namespace k7m {

// The name a segment is created under: `pending_name` where it can later be
// renamed while in use, else its own `name`.
std::string building_name(const std::string& name, const std::string& pending_name);

// Renames the segment `from` to `to` in the shared folder; throws
// std::system_error on failure.
void rename_segment(const std::string& from, const std::string& to);

}  // namespace k7m
