/*
 * Composes a single line that says what is damaged in a file: arrays beyond its end, reads
 * refused, or both. Paths and refusal texts pass through printable, so a line feed in them cannot
 * break the line.
 */
#include "output/damage_warning.hpp"

#include <k7m/text.hpp>

#include "output/escaped_text.hpp"

namespace k7m::inspector {

std::string damage_warning(const std::string& path, const k7m::Damage& damage) {
    if (!damage.any()) return {};
    std::string line = "qel: warning: " + printable(k7m::utf8_text(path)) + " is damaged:";
    const auto& cut = damage.beyond_end;
    if (!cut.empty()) {
        // Runs of consecutive numbers as "first-last": a cut file loses its tail.
        line += cut.size() == 1 ? " array " : " arrays ";
        // `last` runs on while the numbers rise by one, and `i` then jumps past the run: 7, 9, 10,
        // 11 is written "7, 9-11".
        for (std::size_t i = 0; i < cut.size();) {
            std::size_t last = i;
            while (last + 1 < cut.size() && cut[last + 1] == cut[last] + 1) ++last;
            line += (i > 0 ? ", " : "") + std::to_string(cut[i]);
            if (last > i) line += "-" + std::to_string(cut[last]);
            i = last + 1;
        }
        line += cut.size() == 1 ? " lies" : " lie";
        line += " beyond the file's end";
    }
    if (!damage.refused_reads.empty()) {
        // A semicolon parts the two findings; without the first, a blank follows "damaged:".
        line += damage.beyond_end.empty() ? " " : "; ";
        line += "the library refused to read (";
        for (std::size_t i = 0; i < damage.refused_reads.size(); ++i)
            line += (i > 0 ? "; " : "") + printable(damage.refused_reads[i]);
        line += ")";
    }
    return line;
}

}  // namespace k7m::inspector
