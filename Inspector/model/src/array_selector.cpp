/*
 * Turns the text of an array argument into a selector holding either a number or a name with an
 * index. parse_selector first decides on the form by looking at the characters and only then
 * converts, so that a value out of range gets a different message from malformed text.
 */
#include "model/array_selector.hpp"

#include <algorithm>
#include <charconv>
#include <k7m/file.hpp>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace {

// A decimal integer of digits only, within 0 … 2147483647.
std::optional<std::int32_t> decimal(std::string_view text) {
    // from_chars would accept a leading minus, so anything but digits is refused first.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "2147483648" has only digits but overflows, which from_chars reports through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void check_array_name(const std::string& name) {
    if (!k7m::is_array_name(name))
        throw InspectorError("not an array name (1 to 8 characters from '!' to '~'): " + name);
}

ArraySelector parse_selector(const std::string& text) {
    // "-5" is let in here although decimal() refuses it, so that the user reads that the number is
    // out of range and not that the form is wrong.
    if (all_digits(text) || (text.size() > 1 && text[0] == '-' && all_digits(text.substr(1)))) {
        const auto number = decimal(text);
        if (!number || *number < 1)
            throw InspectorError("QEL number out of range (1 to 2147483647): " + text);
        return {number, std::nullopt};
    }
    // The last bracket counts, because a name may itself contain '[': "A[1][2]" is index 2 of
    // "A[1]".
    const auto open = text.rfind('[');
    if (open == std::string::npos || open == 0 || text.back() != ']')
        throw InspectorError("not a QEL number or NAME[INDEX]: " + text);
    const std::string name = text.substr(0, open);
    // In "TNPRES[2]" the bracket is at 6 and the size is 9, so one character is taken from
    // position 7. The closing ']' checked above keeps the length from going below zero.
    const std::string_view index_text =
        std::string_view(text).substr(open + 1, text.size() - open - 2);
    check_array_name(name);
    if (!all_digits(index_text)) throw InspectorError("not an index (0 to 2147483647) in " + text);
    const auto index = decimal(index_text);
    // Only digits get this far, so a failure means that the index is too large.
    if (!index) throw InspectorError("index out of range (0 to 2147483647) in " + text);
    return {std::nullopt, ArrayName{name, *index}};
}

}  // namespace k7m::inspector
