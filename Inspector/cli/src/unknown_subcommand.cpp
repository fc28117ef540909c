/*
 * Finds the first word that stands where a subcommand should and, if it is not one, builds a
 * message with the closest guess or the whole list. A guess by prefix wins over a guess by edit
 * distance.
 */
#include "unknown_subcommand.hpp"

#include <algorithm>
#include <cstddef>

#include "output/escaped_text.hpp"

namespace k7m::inspector {

namespace {

// Counts insertions, deletions and substitutions, keeping a single row of the table. For "ab"
// against "b" the row goes from 0 1 to 1 1 to 2 1, so the distance is 1. Two swapped letters cost
// 2.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten: it is the diagonal neighbour of the next column.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The subcommand the word most likely meant: one it starts, else the nearest
// within two edits.
std::optional<std::string> nearest(std::string_view word,
                                   const std::vector<std::string>& subcommands) {
    // The first match in list order wins. An empty word is kept out because every string starts
    // with it.
    for (const auto& s : subcommands)
        if (!word.empty() && s.starts_with(word)) return s;
    std::optional<std::string> best;
    // One above the limit: with the strict comparison below, only distances 0 to 2 are taken, and
    // the earlier of two equals stays.
    std::size_t best_distance = 3;
    for (const auto& s : subcommands) {
        const std::size_t d = edit_distance(word, s);
        if (d < best_distance) {
            best = s;
            best_distance = d;
        }
    }
    return best;
}

std::string listed(const std::vector<std::string>& subcommands) {
    std::string out;
    for (const auto& s : subcommands) out += (out.empty() ? "" : ", ") + s;
    return out;
}

}  // namespace

std::optional<std::string> unknown_subcommand(const std::vector<std::string_view>& arguments,
                                              const std::vector<std::string>& subcommands,
                                              const std::vector<std::string>& valued_options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (word.starts_with("-")) {
            const bool takes_next = std::find(valued_options.begin(), valued_options.end(), word) !=
                                    valued_options.end();
            // Steps over the option's value. An option written as --option=value does not equal
            // its entry in the list, so it skips only itself; a valued option at the very end just
            // ends the loop.
            if (takes_next) ++i;
            continue;
        }
        // Only the first such word is judged; whatever follows it is not looked at.
        if (std::find(subcommands.begin(), subcommands.end(), word) != subcommands.end())
            return std::nullopt;
        std::string message = "unknown subcommand \"" + printable(word) + "\"";
        if (const auto guess = nearest(word, subcommands))
            return message + "; did you mean \"" + *guess + "\"?";
        return message + " (the subcommands: " + listed(subcommands) + ")";
    }
    return std::nullopt;
}

}  // namespace k7m::inspector
