// Glob patterns on array names, as `qel diff --tol` and `--exclude` take
// them: `*` any run of characters, `?` one character, `[abc]`, `[a-z]` and
// `[!abc]` one character of (or not of) a set; anything else stands for
// itself. An array that no name lists is matched as its QEL number ("115").
#pragma once

#include <string_view>

namespace k7m::inspector {

// Whether `pattern` matches the whole of `name`. A `[` without its `]`
// stands for itself.
bool matches_pattern(std::string_view pattern, std::string_view name);

}  // namespace k7m::inspector
