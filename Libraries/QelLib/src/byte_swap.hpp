// In-place byte reversal of 4- and 8-byte elements, the hot loop of reading
// big-endian files.
#pragma once

#include <cstddef>

namespace qel::qellib {

void reverse_bytes4(std::byte* data, std::size_t count);
void reverse_bytes8(std::byte* data, std::size_t count);

}  // namespace qel::qellib
