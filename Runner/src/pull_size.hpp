// Sizes of a pulled array, in 64 bits: an array above 2 GiB must not wrap
// into a wrong (or negative) segment size.
#pragma once

#include <cstdint>

#include "qelutility_mod.h"

namespace k7m {

// Whether `type` is an element type code a file can hold: integer, real,
// double precision, complex or character.
constexpr bool is_element_type(std::int32_t type) {
    return type >= QEL_TYPE_INTEGER && type <= QEL_TYPE_CHARACTER;
}

// The array's data length; 0 or less means there is nothing to pull (the
// library copies integers, reals and doubles only).
inline std::int64_t array_length(std::int32_t type, std::int32_t count) {
    return static_cast<std::int64_t>(count) * qel_pulled_element_bytes(type);
}

}  // namespace k7m
