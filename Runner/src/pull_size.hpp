// Sizes of a pulled array, in 64 bits: an array above 2 GiB must not wrap
// into a wrong (or negative) segment size.
#pragma once

#include <cstdint>

namespace k7m {

// Whether `type` is an element type code a file can hold: integer, real,
// double precision, complex or character (1 to 5).
constexpr bool is_element_type(std::int32_t type) {
    return type >= 1 && type <= 5;
}

// Bytes per element of the types that can be pulled; 0 for the others.
constexpr std::int64_t element_size(std::int32_t type) {
    switch (type) {
        case 1:
        case 2:
            return 4;
        case 3:
            return 8;
        default:
            return 0;
    }
}

// The array's data length; 0 or less means there is nothing to pull.
constexpr std::int64_t array_length(std::int32_t type, std::int32_t count) {
    return static_cast<std::int64_t>(count) * element_size(type);
}

}  // namespace k7m
