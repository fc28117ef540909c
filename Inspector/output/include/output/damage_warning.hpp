// The warning qel prints about a damaged file (k7m::File::damage()).
#pragma once

#include <k7m/file.hpp>
#include <string>

namespace k7m::inspector {

// The one warning line that names what damages the file at `path`, without
// a line end; empty for a sound file.
std::string damage_warning(const std::string& path, const k7m::Damage& damage);

}  // namespace k7m::inspector
