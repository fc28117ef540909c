// Which result-file paths the library can take whole. The library opens the
// file by a name it trims and cuts, so a path outside these rules would have
// it open (and answer about) another file than the one named.
#pragma once

#include <cstddef>
#include <string_view>

namespace k7m {

// The file library opens at most this many bytes of a name.
inline constexpr std::size_t kLongestResultPath = 255;

// True for a path of 1 to kLongestResultPath bytes without a NUL byte and
// without blanks at either end (which the file library drops).
bool library_takes_whole(std::string_view path);

}  // namespace k7m
