/*
 * Converts between values and fixed-width, blank-padded fields. Writing goes through put, which
 * cuts or pads to the field's width; reading ignores blanks, and read_int gives no value for text
 * it cannot take as a 32-bit integer.
 */
#include "fixed_text.hpp"

#include <algorithm>

namespace qel::text {

void put(std::span<char> field, std::string_view value) {
    const std::size_t n = std::min(field.size(), value.size());
    std::copy_n(value.data(), n, field.data());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

std::string padded(std::string_view value, std::size_t width) {
    std::string out(width, ' ');
    put(out, value);
    return out;
}

std::size_t trimmed_length(std::string_view value) {
    const std::size_t last = value.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view trim_right(std::string_view value) {
    return value.substr(0, trimmed_length(value));
}

std::string_view trim_left(std::string_view value) {
    const std::size_t first = value.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : value.substr(first);
}

std::string int_field(std::int64_t value, std::size_t width) {
    const std::string digits = std::to_string(value);
    // Must come before the subtraction below, which is unsigned and would wrap around. 1234 in
    // width 3 gives three asterisks.
    if (digits.size() > width) return std::string(width, '*');
    return std::string(width - digits.size(), ' ') + digits;
}

void put_int(std::span<char> field, std::int64_t value) {
    // The text already has the field's exact width, so put neither cuts nor pads it.
    put(field, int_field(value, field.size()));
}

std::optional<std::int32_t> read_int(std::string_view field) {
    std::int64_t value = 0;
    bool negative = false;
    bool seen_sign = false;
    bool seen_digit = false;
    for (const char c : field) {
        // Blanks between digits are skipped too, so "1 2" reads as 12.
        if (c == ' ') continue;
        if ((c == '-' || c == '+') && !seen_sign && !seen_digit) {
            negative = c == '-';
            seen_sign = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        seen_digit = true;
        value = value * 10 + (c - '0');
        // Stops before further digits could overflow 64 bits, yet lets 2147483648 through because
        // it is valid after a minus sign; the range test at the end refuses it without one.
        if (value > INT64_C(2147483648)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace qel::text
