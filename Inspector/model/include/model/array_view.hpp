// One array's values as `dump` and `export` see them, and a walk over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <k7m/element_type.hpp>
#include <optional>
#include <span>

#include "model/catalogue.hpp"

namespace k7m::inspector {

struct ArrayView {
    std::int32_t qel_number = 0;
    std::optional<ArrayName> name;
    k7m::ElementType type = k7m::ElementType::integer;  // a delivered type
    std::size_t count = 0;
    std::span<const std::byte> bytes{};  // count × element size, the machine's byte order
    std::size_t first = 0;               // the index of its first element in the file's array
};

// Calls `visit(value)` for every element, as std::int32_t, float or double,
// and `every_so_often()` after each run of elements (to look for interrupts).
// Elements are copied out one by one: the block need not be aligned.
template <class Visit, class Pause>
void for_each_value(const ArrayView& array, Visit&& visit, Pause&& every_so_often) {
    constexpr std::size_t kRun = 1 << 16;
    k7m::with_value_type(
        array.type,
        [&](auto sample) {
            using T = decltype(sample);
            const std::size_t n = array.bytes.size() / sizeof(T);
            for (std::size_t i = 0; i < n; ++i) {
                T value;
                std::memcpy(&value, array.bytes.data() + i * sizeof(T), sizeof(T));
                visit(value);
                if (i % kRun == kRun - 1) every_so_often();
            }
        },
        [] {});
}

}  // namespace k7m::inspector
