/*
 * Builds the facts, counts and damage of a file as one JSON object in a string and writes it to
 * the stream in a single step. Texts go through append_json_string, which adds the quotes, and
 * lists through append_list; numbers are appended bare.
 */
#include "output/escaped_text.hpp"
#include "output/info_output.hpp"

namespace k7m::inspector {

namespace {

void append_list(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma comes before each item but the first, so an empty list gives "[]" and no comma
        // trails.
        if (i > 0) out += ',';
        append_json_string(out, items[i]);
    }
    out += ']';
}

}  // namespace

void print_info_json(std::ostream& out, const InfoSummary& info) {
    const FileFacts& f = info.facts;
    // Each later key's literal brings its own leading comma, so a key can be added or moved
    // anywhere after this one.
    std::string text = "{\"file\":";
    append_json_string(text, f.path);
    text += ",\"program\":";
    append_json_string(text, f.program);
    text += ",\"time_stamp\":";
    append_json_string(text, f.time_stamp);
    text += ",\"highest_qel_number\":" + std::to_string(f.highest_number);
    text += ",\"header\":";
    append_list(text, f.header);
    text += ",\"geometry_names\":";
    append_list(text, f.geometry_names);
    text += ",\"result_names\":";
    append_list(text, f.result_names);
    text += ",\"array_names\":" + std::to_string(info.array_names);
    text += ",\"arrays\":" + std::to_string(info.arrays);
    text += ",\"damage\":{\"beyond_end\":[";
    for (std::size_t i = 0; i < info.damage.beyond_end.size(); ++i)
        text += (i > 0 ? "," : "") + std::to_string(info.damage.beyond_end[i]);
    text += "],\"refused_reads\":";
    append_list(text, info.damage.refused_reads);
    // The first brace closes "damage", the second the whole object.
    text += "}}\n";
    out << text;
}

}  // namespace k7m::inspector
