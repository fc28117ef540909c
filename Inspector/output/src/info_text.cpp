/*
 * Prints the facts of a file for people: labelled lines padded to one column, then three lists
 * with their lengths. Texts from FileFacts pass through printable, so a control character in them
 * shows as \xNN and cannot start a new line.
 */
#include "output/escaped_text.hpp"
#include "output/info_output.hpp"

namespace k7m::inspector {

namespace {

void print_list(std::ostream& out, const char* label, const std::vector<std::string>& items) {
    // The colon appears only if items follow: two items give "Header (2):", none gives "Header
    // (0)" and no further line.
    out << label << " (" << items.size() << ")" << (items.empty() ? "" : ":") << '\n';
    for (const auto& item : items) out << "  " << printable(item) << '\n';
}

}  // namespace

void print_info_text(std::ostream& out, const InfoSummary& info) {
    const FileFacts& f = info.facts;
    out << "File:               " << printable(f.path) << '\n'
        << "Program:            " << printable(f.program) << '\n'
        << "Time stamp:         " << printable(f.time_stamp) << '\n'
        << "Highest QEL number: " << f.highest_number << '\n'
        << "Arrays on the file: " << info.arrays << '\n'
        << "Array names:        " << info.array_names << '\n';
    print_list(out, "Header", f.header);
    print_list(out, "Geometry names", f.geometry_names);
    print_list(out, "Result names", f.result_names);
}

}  // namespace k7m::inspector
