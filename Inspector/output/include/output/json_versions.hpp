// The shape of each of qel's JSON answers has a version, given first in the
// answer as "format_version": raised when a key is removed or changes its
// meaning, not when one is added (docs/qel.md lists the keys of each).
#pragma once

#include <string>

namespace k7m::inspector {

inline constexpr int kInfoFormatVersion = 1;    // info --json
inline constexpr int kListFormatVersion = 1;    // ls --json
inline constexpr int kDumpFormatVersion = 1;    // dump --json, also with --steps
inline constexpr int kSeriesFormatVersion = 1;  // series --json
inline constexpr int kDiffFormatVersion = 1;    // diff --json

// `"format_version":N`, the first key of an object.
inline std::string format_version_key(int version) {
    return "\"format_version\":" + std::to_string(version);
}

}  // namespace k7m::inspector
