/*
 * Escapes text for two uses: append_json_string makes a quoted JSON literal, and printable
 * replaces control bytes for display. Both work byte by byte, so the bytes of a multi-byte UTF-8
 * character, all 0x80 or above, pass through unchanged.
 */
#include "output/escaped_text.hpp"

#include <cstdint>
#include <k7m/text.hpp>

namespace k7m::inspector {

namespace {

const char kHex[] = "0123456789abcdef";

void append_escaped_byte(std::string& out, std::uint8_t byte) {
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    // Texts from the file are UTF-8 already; a path may not be.
    const std::string utf8 = k7m::utf8_text(text);
    out += '"';
    for (const char c : utf8) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative, count as
        // below 0x20 and be escaped.
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20)
                    append_escaped_byte(out, byte);
                else
                    out += c;
        }
    }
    out += '"';
}

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // 0x7F (DEL) is the one control byte above the 0x20 limit, so it needs its own test.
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
