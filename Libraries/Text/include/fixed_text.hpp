// Blank-padded fixed-width texts and right-aligned integer fields: the two
// representations every layer uses for names, headers and message lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel::text {

// Copies `value` into `field`, cut to the field's width and padded with blanks.
void put(std::span<char> field, std::string_view value);

// `value` as a text of exactly `width` characters (cut or blank-padded).
std::string padded(std::string_view value, std::size_t width);

// Length without trailing blanks; 0 for an all-blank text.
std::size_t trimmed_length(std::string_view value);

// The text without its trailing blanks.
std::string_view trim_right(std::string_view value);

// The text without its leading blanks.
std::string_view trim_left(std::string_view value);

// `value` right-aligned in `width` characters, padded on the left with blanks;
// a value that does not fit gives `width` asterisks, as a fixed-width writer does.
std::string int_field(std::int64_t value, std::size_t width);

// Writes int_field(value, field.size()) into `field`.
void put_int(std::span<char> field, std::int64_t value);

// Reads a fixed-width integer field: blanks anywhere are ignored, an all-blank
// field reads as 0, an optional sign may lead. Anything else, or a value outside
// the 32-bit range, gives no value.
std::optional<std::int32_t> read_int(std::string_view field);

}  // namespace qel::text
