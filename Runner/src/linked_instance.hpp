// Both routes to the result library, the loader's link-time imports and the
// entry points bound by name at run time, must reach one loaded instance: the
// library keeps the open file's state in module storage, so a second copy
// would answer about no file at all.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "library_exports.hpp"

namespace k7m {

struct EntryPointPair {
    std::string_view name;
    const void* bound;   // what the run-time lookup returned
    const void* linked;  // the link-time import of the same name
};

// Whether every bound entry point is the linked one. The same file reached
// through a symbolic or hard link is one instance, so it passes.
bool same_instance(std::span<const EntryPointPair> entry_points);

// The link-time imports of the exports a result file calls.
reading::LibraryExports linked_exports();

// The file the link-time imports were taken from, canonical where it exists;
// empty when the platform cannot tell.
std::string linked_library_file(const EntryPointPair& entry_point);

}  // namespace k7m
