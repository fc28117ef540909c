// Per-array tolerances of `qel diff`: `--tol PATTERN=LIMITS` and the lines of
// `--tol-file`, LIMITS a comma-separated subset of atol:A, rtol:R and peak:P
// (the parts not given are 0). The first rule whose pattern matches an
// array's name gives its tolerance; the others take --atol and --rtol.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "diff/diff_values.hpp"

namespace k7m::inspector {

struct ToleranceRule {
    std::string pattern;  // a glob of name_pattern.hpp
    Tolerance tolerance;
};

// "PATTERN=LIMITS"; the pattern ends at the last '=' (names may hold one).
// `base` gives what LIMITS do not give (strict zero, the combination). Throws
// InspectorError, naming `where`, for anything else.
ToleranceRule parse_tolerance_rule(std::string_view text, const Tolerance& base,
                                   const std::string& where);

// The rules of a file, one a line; blank lines and lines that start with '#'
// are left out.
std::vector<ToleranceRule> read_tolerance_file(const std::filesystem::path& path,
                                               const Tolerance& base);

// The first rule that matches `name`; none: the array takes --atol and --rtol.
const ToleranceRule* matching_rule(const std::vector<ToleranceRule>& rules, std::string_view name);

}  // namespace k7m::inspector
