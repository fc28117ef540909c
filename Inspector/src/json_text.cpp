/*
 * Turns bytes of unknown encoding into text that JSON or a terminal can take. The JSON path walks
 * the input and hands each byte from 0x80 up to a UTF-8 check, which decides whether a whole
 * sequence is copied or a single byte escaped. The terminal path looks at single bytes and does no
 * such check.
 */
#include "json_text.hpp"

#include <cstdint>

namespace k7m::inspector {

namespace {

const char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence that starts at `at`, 0 if none does.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 would start overlong two-byte
    // forms, and leads from 0xF5 exceed U+10FFFF. Refusing them here is why the overlong test
    // below needs no case for length 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // For E2 82 AC, code goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

void append_escaped_byte(std::string& out, std::uint8_t byte) {
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x80) {
            if (const std::size_t n = utf8_sequence(text, i)) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                append_escaped_byte(out, byte);
                ++i;
            }
            continue;
        }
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
                    out += static_cast<char>(byte);
        }
        ++i;
    }
    out += '"';
}

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // DEL (0x7F) is a control character outside the low range, so it needs its own test.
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
