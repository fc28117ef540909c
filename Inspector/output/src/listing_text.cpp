/*
 * Prints array entries as an aligned table in two passes. Each entry first becomes a row of
 * finished cell texts, from which the column widths are taken; then the heading and the rows go
 * through one sink with those widths. No row is written before all are built, so the cells of the
 * whole table are in memory at once.
 */
#include <algorithm>
#include <array>

#include "output/escaped_text.hpp"
#include "output/listing_output.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

namespace {

constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;
// Numbers right-aligned, texts left-aligned.
constexpr std::array<bool, kColumns> kRightAligned = {true, false, true, false, true, true};

Row row_of(const ArrayEntry& e) {
    return {std::to_string(e.qel_number),
            e.name ? printable(e.name->name) : "(no name)",
            e.name ? std::to_string(e.name->index) : "-",
            std::string(k7m::type_name(e.info.type)),
            std::to_string(e.info.count),
            std::to_string(e.bytes())};
}

void append_row(std::string& out, const Row& row, const std::array<std::size_t, kColumns>& widths,
                std::size_t columns) {
    for (std::size_t c = 0; c < columns; ++c) {
        // Cannot wrap below zero, because the widths are maxima over the heading and these same
        // rows. In a column 5 wide, "800" gets 2 blanks.
        const std::size_t pad = widths[c] - row[c].size();
        const bool last = c + 1 == columns;
        if (c > 0) out += "  ";
        if (kRightAligned[c]) out.append(pad, ' ');
        out += row[c];
        if (!kRightAligned[c] && !last) out.append(pad, ' ');
    }
    out += '\n';
}

}  // namespace

void print_listing_text(std::ostream& out, const std::vector<ArrayEntry>& entries, bool long_form) {
    // The short form prints the first three cells; rows are still built and measured in full.
    const std::size_t columns = long_form ? kColumns : 3;
    const Row heading = {"QEL", "NAME", "INDEX", "TYPE", "COUNT", "BYTES"};
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) rows.push_back(row_of(entry));
    std::array<std::size_t, kColumns> widths{};
    for (std::size_t c = 0; c < kColumns; ++c) {
        widths[c] = heading[c].size();
        for (const auto& row : rows) widths[c] = std::max(widths[c], row[c].size());
    }
    TextSink sink(out);
    append_row(sink.buffer(), heading, widths, columns);
    for (const auto& row : rows) {
        append_row(sink.buffer(), row, widths, columns);
        sink.maybe_flush();
    }
    sink.flush();
}

}  // namespace k7m::inspector
