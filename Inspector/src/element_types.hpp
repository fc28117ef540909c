// Element type codes of QEL arrays: their names and sizes as stored on the file.
#pragma once

#include <cstdint>
#include <string_view>

namespace k7m::inspector {

// "integer", "real", "double", "complex", "character"; "unknown" otherwise.
std::string_view type_name(std::int32_t type);

// Bytes per element on the file (codes 4 and 5 included); 0 for unknown codes.
std::uint64_t stored_element_size(std::int32_t type);

// The runner hands out codes 1 to 3 only.
bool is_pulled_type(std::int32_t type);

}  // namespace k7m::inspector
