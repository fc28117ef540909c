/*
 * Replaces control bytes with \xNN and copies all others, so UTF-8 text keeps its bytes.
 */
#include "output/escaped_text.hpp"

#include <cstdint>

namespace k7m::inspector {

namespace {

const char kHex[] = "0123456789abcdef";

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and be
        // escaped too.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace k7m::inspector
