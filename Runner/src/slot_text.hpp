// Turning the library's NUL-terminated fixed-width slots into lines of text.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace k7m {

// For each slot of `slot_width` bytes in `block`: the bytes before its first
// NUL (the whole slot if it has none), a line feed among them sent as the
// protocol's line break in an item, followed by a line feed; empty texts are
// left out.
std::string slots_to_lines(std::span<const char> block, std::size_t slot_width);

}  // namespace k7m
