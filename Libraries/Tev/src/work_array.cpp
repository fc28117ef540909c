#include "work_array.hpp"

#include <algorithm>

namespace qel::tev {

std::span<std::int32_t> WorkArray::ints(std::int64_t pointer, std::int64_t count) const {
    if (!holds(pointer, count)) return {};
    return {words + (pointer - 1), static_cast<std::size_t>(count)};
}

std::span<float> WorkArray::reals(std::int64_t pointer, std::int64_t count) const {
    if (!holds(pointer, count)) return {};
    return {reinterpret_cast<float*>(words) + (pointer - 1), static_cast<std::size_t>(count)};
}

std::span<double> WorkArray::doubles(std::int64_t pointer, std::int64_t count) const {
    // Element d occupies words 2d-1 and 2d; only whole elements count.
    if (pointer < 1 || count < 0 || pointer - 1 > size / 2 || count > size / 2 - (pointer - 1)) {
        return {};
    }
    return {reinterpret_cast<double*>(words) + (pointer - 1), static_cast<std::size_t>(count)};
}

WorkBlock::WorkBlock(std::int64_t words)
    : block_(words > 0 ? static_cast<std::size_t>(words) * sizeof(std::int32_t) : 0) {
    // The data manager fills the block from its start upward; large pages make
    // both the first touch and clear() cheaper per megabyte used.
    block_.prefer_large_pages();
}

WorkArray WorkBlock::view() const {
    return {static_cast<std::int32_t*>(block_.data()),
            static_cast<std::int64_t>(block_.size() / sizeof(std::int32_t))};
}

void WCOPY(std::span<const std::int32_t> source, std::span<std::int32_t> destination,
           std::int64_t n) {
    const auto limit = static_cast<std::int64_t>(std::min(source.size(), destination.size()));
    const std::int64_t count = std::min(n, limit);
    // Lowest word first, also when the areas overlap.
    for (std::int64_t i = 0; i < count; ++i) destination[i] = source[i];
}

void WFILL(std::span<std::int32_t> destination, std::int64_t n, std::int64_t m,
           std::int32_t value) {
    // The product decides, so two negative factors fill as their product does.
    if (n == 0 || m == 0 || (n < 0) != (m < 0)) return;
    // Magnitudes as unsigned values, so that even the lowest int64 has one.
    const std::uint64_t a =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t b =
        m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    const std::uint64_t limit = destination.size();
    // Compare before multiplying so that no product can overflow.
    const std::uint64_t count = (a > limit / b) ? limit : std::min(a * b, limit);
    std::fill_n(destination.begin(), count, value);
}

}  // namespace qel::tev
