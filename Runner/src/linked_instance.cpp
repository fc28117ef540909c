/*
 * Collects the link-time exports and compares addresses to tell whether the run-time lookup
 * reached the same loaded library.
 */
#include "linked_instance.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "loaded_file.hpp"

namespace k7m {

reading::LibraryExports linked_exports() {
    reading::LibraryExports exports;
#define K7M_LINKED_EXPORT(name) exports.name = &::name;
    K7M_READING_EXPORTS(K7M_LINKED_EXPORT)
#undef K7M_LINKED_EXPORT
    return exports;
}

bool same_instance(std::span<const EntryPointPair> entry_points) {
    // A null bound address fails here, since a linked function has one; an empty span passes.
    return std::all_of(entry_points.begin(), entry_points.end(),
                       [](const EntryPointPair& e) { return e.bound == e.linked; });
}

std::string linked_library_file(const EntryPointPair& entry_point) {
    std::string file = loaded_file_of(entry_point.linked);
    if (file.empty()) return file;
    std::error_code ec;
    // The error_code form reports failure without throwing, and the loader's own name is then
    // returned.
    const auto canonical = std::filesystem::canonical(file, ec);
    return ec ? file : canonical.generic_string();
}

}  // namespace k7m
