/*
 * Checks and repairs text encoding and writes JSON string literals. One decoder of UTF-8 sequences
 * underlies it: validation walks a text with it, and conversion falls back to a byte-by-byte
 * reading only when that walk fails. The JSON writer converts its input first, so its own loop can
 * rely on valid UTF-8 when it takes code points apart for ASCII-only output. No state is kept
 * between calls; results are returned or appended to the caller's string.
 */
#include "k7m/text.hpp"

#include <cstdint>
#include <utility>

namespace k7m {

namespace {

// Length of the valid UTF-8 sequence that starts at `at`, 0 if none does.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, so they are left out here and
    // the later overlong test needs only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    // Must come before the loop, which reads all the continuation bytes without a bounds check of
    // its own.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The choice is made for the whole text: one invalid sequence makes every byte from 0x80 up a code
// point of its own, including bytes that form valid sequences elsewhere in the text.
std::string utf8_text(std::string_view bytes) {
    if (is_utf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Two bytes are enough for a code up to 0xFF: 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

namespace {

void append_escaped_unit(std::string& out, std::uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The code point of the UTF-8 sequence at `at` of valid UTF-8, and its length.
std::pair<std::uint32_t, std::size_t> code_point(std::string_view utf8, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
    const std::size_t length = utf8_sequence(utf8, at);
    // The shift yields the lead byte's payload mask: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    // For length 1 it would drop a bit of ASCII, so call this for multi-byte sequences only.
    std::uint32_t code = byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (byte(at + i) & 0x3F);
    return {code, length};
}

void append_escaped_code_point(std::string& out, std::uint32_t code) {
    if (code < 0x10000) return append_escaped_unit(out, code);
    code -= 0x10000;
    append_escaped_unit(out, 0xD800 + (code >> 10));
    append_escaped_unit(out, 0xDC00 + (code & 0x3FF));
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, bool ascii_only) {
    // Texts from the file are UTF-8 already; a path may not be.
    const std::string utf8 = utf8_text(text);
    out += '"';
    for (std::size_t at = 0; at < utf8.size();) {
        const char c = utf8[at];
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x80 && ascii_only) {
            const auto [code, length] = code_point(utf8, at);
            append_escaped_code_point(out, code);
            at += length;
            continue;
        }
        ++at;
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
                // Bytes from 0x80 up also arrive here when ascii_only is false; they are copied
                // one at a time, which keeps their sequences whole.
                if (byte < 0x20)
                    append_escaped_unit(out, byte);
                else
                    out += c;
        }
    }
    out += '"';
}

}  // namespace k7m
