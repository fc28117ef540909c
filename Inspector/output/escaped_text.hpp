// Texts of result files made safe to print: as JSON string literals, and as
// terminal-safe text.
#pragma once

#include <string>
#include <string_view>

namespace k7m::inspector {

// Appends `text` as a quoted JSON string, made UTF-8 by the client library's
// rule (k7m::utf8_text: valid UTF-8 as it is, anything else as Latin-1).
// Quotes, backslashes and control characters are escaped.
void append_json_string(std::string& out, std::string_view text);

// A text safe to print on a terminal: control characters become \xNN.
std::string printable(std::string_view text);

}  // namespace k7m::inspector
