/*
 * Cuts up protocol text without copying: the returned views point into the caller's text, which
 * must outlive them.
 */
#include "command_line.hpp"

#include <cctype>

namespace k7m {

CommandLine split_command(std::string_view line) {
    const auto blank = line.find(' ');
    // Both parts are the whole line, so a bare "CALL" has "CALL" as its argument too.
    if (blank == std::string_view::npos) return {line, line};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<std::int32_t> leading_int32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first_digit = i;
    std::int64_t magnitude = 0;
    // Testing against this after each digit keeps the 64-bit magnitude from overflowing on long
    // input. 2147483648 itself passes the loop, because with a minus it is a valid value; without
    // one the check on INT32_MAX rejects it.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // |INT32_MIN|
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) return std::nullopt;
    }
    if (i == first_digit) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string_view after_first_blank(std::string_view text) {
    const auto blank = text.find(' ');
    return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

}  // namespace k7m
