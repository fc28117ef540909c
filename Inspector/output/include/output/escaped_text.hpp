// Texts of result files made safe to print: as JSON string literals, and as
// terminal-safe text.
#pragma once

#include <k7m/text.hpp>
#include <string>
#include <string_view>

namespace k7m::inspector {

// The client library's JSON strings (<k7m/text.hpp>), which qel's answers share.
using k7m::append_json_string;

// A text safe to print on a terminal: control characters become \xNN.
std::string printable(std::string_view text);

}  // namespace k7m::inspector
