// Sizes of a pulled array, in 64 bits: an array above 2 GiB must not wrap
// into a wrong (or negative) segment size.
#pragma once

#include <cstdint>

#include "k7m/element_type.hpp"

namespace k7m::reading {

// The array's data length; 0 or less means there is nothing to pull (the
// library copies integers, reals and doubles only).
inline std::int64_t array_length(std::int32_t type, std::int32_t count) {
    return static_cast<std::int64_t>(count) * qel_pulled_element_bytes(type);
}

}  // namespace k7m::reading
