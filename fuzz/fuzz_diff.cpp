// Compares two arbitrary arrays with `qel diff`'s value comparison, under an
// arbitrary tolerance, and checks what must hold whatever the bytes: counts
// stay within the elements compared, the reports within their limit, and an
// array always agrees with itself.
//
// Input: 1 byte element type, 8 bytes atol, 8 bytes rtol, 1 byte flags
// (strict zero, max reports), then the bytes of both arrays, split in half.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "diff/diff_values.hpp"

namespace {

using k7m::inspector::ArrayView;
using k7m::inspector::compare_values;
using k7m::inspector::Tolerance;

constexpr std::size_t kHeader = 1 + 8 + 8 + 1;

double read_double(const std::uint8_t* at) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const auto type = static_cast<k7m::ElementType>(1 + data[0] % 3);
    Tolerance tolerance{read_double(data + 1), read_double(data + 9), (data[17] & 1) != 0};
    const std::size_t max_reports = data[17] >> 1;
    const std::span<const std::byte> rest(reinterpret_cast<const std::byte*>(data + kHeader),
                                          size - kHeader);
    const std::size_t half = rest.size() / 2;
    const std::size_t element = k7m::element_size(type);
    const ArrayView a{1, std::nullopt, type, half / element, rest.first(half)};
    const ArrayView b{2, std::nullopt, type, half / element, rest.subspan(half, half)};

    const auto found = compare_values(a, b, tolerance, max_reports);
    require(found.compared == half / element);
    require(found.differing <= found.compared);
    require(found.first.size() <= max_reports && found.first.size() <= found.differing);
    for (const auto& d : found.first) require(d.element < found.compared);

    const auto same = compare_values(a, a, tolerance, max_reports);
    require(same.differing == 0 && !same.largest_absolute && !same.largest_relative);
    return 0;
}
