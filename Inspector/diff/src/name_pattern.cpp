#include "name_pattern.hpp"

#include <cstddef>
#include <optional>

namespace k7m::inspector {

namespace {

// Whether `c` is in the set that starts at pattern[at] ('['); the position
// after its ']', none when the set is not closed.
std::optional<std::size_t> match_set(std::string_view pattern, std::size_t at, char c,
                                     bool& matched) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && pattern[i] == '!';
    if (negated) ++i;
    bool found = false;
    // A ']' right after the opening stands for itself.
    for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            found = found || (pattern[i] <= c && c <= pattern[i + 2]);
            i += 3;
        } else {
            found = found || pattern[i] == c;
            ++i;
        }
    }
    if (i >= pattern.size()) return std::nullopt;
    matched = found != negated;
    return i + 1;
}

}  // namespace

bool matches_pattern(std::string_view pattern, std::string_view name) {
    // Backtracking to the last '*' only: linear in practice, quadratic at worst.
    std::size_t p = 0;
    std::size_t n = 0;
    std::optional<std::size_t> star_p;
    std::size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_n = n;
            continue;
        }
        if (p < pattern.size()) {
            bool matched = false;
            std::size_t next = p + 1;
            if (pattern[p] == '[') {
                if (const auto after = match_set(pattern, p, name[n], matched))
                    next = *after;
                else
                    matched = name[n] == '[';
            } else {
                matched = pattern[p] == '?' || pattern[p] == name[n];
            }
            if (matched) {
                p = next;
                ++n;
                continue;
            }
        }
        if (!star_p) return false;
        p = *star_p;
        n = ++star_n;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace k7m::inspector
