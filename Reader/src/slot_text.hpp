// Turning the library's NUL-terminated fixed-width slots into texts.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace k7m::reading {

// For each slot of `slot_width` bytes in `block`: the bytes before its first
// NUL (the whole slot if it has none); empty texts are left out. A line feed
// inside a text ends an item there, as on the wire, where an original client
// reads every line feed as the end of an item.
std::vector<std::string> slot_items(std::span<const char> block, std::size_t slot_width);

}  // namespace k7m::reading
