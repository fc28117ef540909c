/*
 * Builds the answer of `info --json` as one object in a string, format version first, and writes
 * it in a single step. Several keys come from the constants in k7m::attribute, through append_key;
 * the others are spelled out here. Both kinds bring their own leading comma.
 */
#include <k7m/variables.hpp>

#include "model/file_facts.hpp"
#include "output/escaped_text.hpp"
#include "output/info_output.hpp"
#include "output/json_versions.hpp"

namespace k7m::inspector {

namespace {

void append_list(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A comma goes before each item but the first, so an empty list is "[]".
        if (i > 0) out += ',';
        append_json_string(out, items[i]);
    }
    out += ']';
}

// ,"name": before the next value.
void append_key(std::string& out, const char* name) {
    // The leading comma means that this cannot write the first key of an object. The name is
    // copied without escaping, so it must hold no quote or backslash.
    out += ",\"";
    out += name;
    out += "\":";
}

}  // namespace

void print_info_json(std::ostream& out, const InfoSummary& info) {
    namespace attribute = k7m::attribute;  // the names export's attributes have
    const FileFacts& f = info.facts;
    std::string text = "{" + format_version_key(kInfoFormatVersion) + ",\"file\":";
    append_json_string(text, f.path);
    append_key(text, attribute::kProgram);
    append_json_string(text, f.program);
    append_key(text, attribute::kTimeStamp);
    append_json_string(text, f.time_stamp);
    text += ",\"time_stamp_iso\":";
    // The stamp as stored is written above in any case; this key adds the converted form, or null
    // where iso_8601 returns nothing, so the key is present either way.
    if (const auto iso = iso_8601(f.time_stamp))
        append_json_string(text, *iso);
    else
        text += "null";
    append_key(text, attribute::kHighestQelNumber);
    text += std::to_string(f.highest_number);
    append_key(text, attribute::kHeader);
    append_list(text, f.header);
    append_key(text, attribute::kGeometryNames);
    append_list(text, f.geometry_names);
    append_key(text, attribute::kResultNames);
    append_list(text, f.result_names);
    text += ",\"array_names\":" + std::to_string(info.array_names);
    text += ",\"arrays\":" + std::to_string(info.arrays);
    text += ",\"damage\":{\"beyond_end\":[";
    // QEL numbers are written bare, as JSON numbers, and not through append_list, which would
    // quote them.
    for (std::size_t i = 0; i < info.damage.beyond_end.size(); ++i)
        text += (i > 0 ? "," : "") + std::to_string(info.damage.beyond_end[i]);
    text += "],\"refused_reads\":";
    append_list(text, info.damage.refused_reads);
    text += "}}\n";
    out << text;
}

}  // namespace k7m::inspector
