// Splitting protocol lines and reading the numbers at the start of arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace k7m {

struct CommandLine {
    std::string_view word;      // text before the first blank, or the whole line
    std::string_view argument;  // text after the first blank, or the whole line
};

// Splits at the first blank (space only; a tab is part of the word).
CommandLine split_command(std::string_view line);

// The line without the carriage return that a CR LF line end leaves behind.
std::string_view without_carriage_return(std::string_view line);

// Reads a decimal integer from the start of `text`: leading white space is
// skipped, a sign may lead, reading stops at the first non-digit. No digits,
// or a value outside the 32-bit range, gives no value.
std::optional<std::int32_t> leading_int32(std::string_view text);

// The text after the first blank of `text`, or all of `text` if it has none.
std::string_view after_first_blank(std::string_view text);

}  // namespace k7m
