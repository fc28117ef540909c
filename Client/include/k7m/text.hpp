// How texts of a result file become UTF-8. The file stores bytes; most are
// ASCII, some files hold texts in an 8-bit code page. A text that is valid
// UTF-8 is taken as it is; any other text is read as Latin-1, one character
// per byte. Nothing is lost (the bytes can be had back) and nothing fails.
#pragma once

#include <string>
#include <string_view>

namespace k7m {

// `bytes` as UTF-8 by the rule above.
std::string utf8_text(std::string_view bytes);

// Appends `text` as a quoted JSON string, made UTF-8 by the rule above.
// Quotes, backslashes and control characters are escaped; with `ascii_only`
// every character beyond ASCII too (\uXXXX, a surrogate pair past U+FFFF),
// for readers that take JSON as ASCII.
void append_json_string(std::string& out, std::string_view text, bool ascii_only = false);

// Whether `bytes` is valid UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF).
bool is_utf8(std::string_view bytes);

}  // namespace k7m
