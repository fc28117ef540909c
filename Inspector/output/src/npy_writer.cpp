// numpy's .npy format, version 1.0: magic, version, a 16-bit header length,
// a Python-literal header padded so the data starts at a multiple of 64, data.
#include <bit>
#include <cerrno>
#include <cstdint>
#include <type_traits>

#include "model/inspector_error.hpp"
#include "output/dump_formats.hpp"

namespace k7m::inspector {

namespace {

// Joins byte order, kind and size: on a little-endian machine std::int32_t gives "<i4" and double
// "<f8". A type without a value type throws.
std::string npy_dtype(k7m::ElementType type) {
    const std::string order = std::endian::native == std::endian::little ? "<" : ">";
    return k7m::with_value_type(
        type,
        [&](auto sample) {
            const std::string kind = std::is_integral_v<decltype(sample)> ? "i" : "f";
            return order + kind + std::to_string(sizeof(sample));
        },
        [&]() -> std::string {
            throw InspectorError("no npy type for " + std::string(k7m::type_name(type)) +
                                 " elements");
        });
}

}  // namespace

std::string npy_header(k7m::ElementType type, const std::vector<std::size_t>& shape) {
    std::string sizes;
    // A one-element Python tuple needs its comma, so {5} gives "5,"; with more dimensions the last
    // comma goes, and {3, 5} gives "3,5".
    for (const std::size_t size : shape) sizes += std::to_string(size) + ",";
    if (shape.size() > 1) sizes.pop_back();
    std::string dict =
        "{'descr': '" + npy_dtype(type) + "', 'fortran_order': False, 'shape': (" + sizes + "), }";
    constexpr std::size_t kPreamble = 10;  // magic (6), version (2), length (2)
    // The 1 counts the closing line feed. A dict of 60 characters makes 71 bytes, and 57 blanks
    // bring that to 128; the outer modulo adds none when the size already fits.
    const std::size_t unpadded = kPreamble + dict.size() + 1;
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict += '\n';
    const auto length = static_cast<std::uint16_t>(dict.size());
    std::string header = "\x93NUMPY";
    header += '\x01';
    // Appended as a char, since a string literal would end at the zero byte.
    header += '\x00';
    // Low byte first on any machine: 118 is written as 0x76, 0x00.
    header += static_cast<char>(length & 0xFF);
    header += static_cast<char>(length >> 8);
    return header + dict;
}

void write_npy(std::ostream& out, const ArrayView& array) {
    const std::string header = npy_header(array.type, {array.count});
    errno = 0;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(array.bytes.data()),
              static_cast<std::streamsize>(array.bytes.size()));
    out.flush();
    if (!out) write_failed("the output");
}

}  // namespace k7m::inspector
