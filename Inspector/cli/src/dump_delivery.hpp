// Where `dump` writes: the --output file (complete or not there at all) or
// standard output.
#pragma once

#include <functional>
#include <ostream>

#include "commands.hpp"

namespace k7m::inspector {

// Runs `write` on the output `options` name and finishes it; throws
// InspectorError when the output cannot be written.
void deliver_dump(const DumpOptions& options, const std::function<void(std::ostream&)>& write);

// Throws InspectorError for npy bound for a terminal.
void check_npy_destination(const DumpOptions& options);

}  // namespace k7m::inspector
