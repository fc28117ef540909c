// One array's values as `dump` and `export` see them, and a walk over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "catalogue.hpp"

namespace k7m::inspector {

struct ArrayView {
    std::int32_t qel_number = 0;
    std::optional<ArrayName> name;
    std::int32_t type = 0;  // 1, 2 or 3
    std::int32_t count = 0;
    std::span<const std::byte> bytes;  // count × element size, the machine's byte order
};

// Calls `visit(value)` for every element, as std::int32_t, float or double.
// Elements are copied out one by one: the block need not be aligned.
template <class Visit>
void for_each_value(const ArrayView& array, Visit&& visit) {
    const auto walk = [&](auto sample) {
        using T = decltype(sample);
        const std::size_t n = array.bytes.size() / sizeof(T);
        for (std::size_t i = 0; i < n; ++i) {
            T value;
            std::memcpy(&value, array.bytes.data() + i * sizeof(T), sizeof(T));
            visit(value);
        }
    };
    switch (array.type) {
        case 1:
            walk(std::int32_t{});
            break;
        case 2:
            walk(float{});
            break;
        case 3:
            walk(double{});
            break;
        default:
            break;
    }
}

}  // namespace k7m::inspector
