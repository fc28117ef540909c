// JSON string literals for texts of result files.
#pragma once

#include <string>
#include <string_view>

namespace k7m::inspector {

// Appends `text` as a quoted JSON string. Quotes, backslashes and control
// characters are escaped. Texts of result files are bytes of no declared
// encoding: valid UTF-8 is kept as it is, any other byte from 0x80 up is read
// as Latin-1 and escaped as \u00XX, so the output is always valid JSON.
void append_json_string(std::string& out, std::string_view text);

// A text safe to print on a terminal: control characters become \xNN.
std::string printable(std::string_view text);

}  // namespace k7m::inspector
