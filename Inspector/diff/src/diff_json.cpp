/*
 * Writes a DiffReport as one JSON object followed by a newline. The text is built up in the buffer
 * of a TextSink and flushed once at the end, each helper appending its piece in place. Some
 * helpers start with a comma and others leave commas and braces to the caller, so the order of
 * calls decides whether the result is valid JSON. The scope affects only the lists of differences:
 * the tolerance and the summary are written either way.
 */
#include "diff/diff_report.hpp"
#include "diff_value_text.hpp"
#include "output/escaped_text.hpp"
#include "output/json_versions.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

namespace {

// null stands for a text that one side lacks, which keeps it apart from an empty string.
void append_optional_string(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

// Writes bare members, with no braces and no leading comma, so that callers can put more members
// around them. Step 2 of X gives "X[2]", "X" and 2; the unnamed array 57 gives "57", null and
// null.
void append_label(std::string& out, const ArrayLabel& label) {
    out += "\"array\":";
    append_json_string(out, label.text());
    out += ",\"name\":";
    append_optional_string(out, label.name);
    out += ",\"index\":" + (label.name ? std::to_string(label.step) : std::string("null"));
}

// JSON has no number for infinity or NaN, and differences can be infinite, so those are written as
// strings.
void append_double(std::string& out, double value) {
    append_number(out, value, NonFinite::JsonString);
}

// Starts with a comma, so it cannot write the first member of an object. The key is not escaped
// and must be plain text. `item` writes one whole value; the separator is empty before the first
// and a comma from then on, so an empty list gives [].
template <class List, class Item>
void append_list(std::string& out, const char* key, const List& items, Item&& item) {
    out += ",\"" + std::string(key) + "\":[";
    const char* separator = "";
    for (const auto& i : items) {
        out += separator;
        item(i);
        separator = ",";
    }
    out += "]";
}

// The lists of differences; with ReportScope::only_differences the empty
// ones are left out.
struct Lists {
    std::string& out;
    ReportScope scope;

    template <class List, class Item>
    void append(const char* key, const List& items, Item&& item) {
        // In any other scope an empty list is still written as [], so a reader finds every key.
        if (scope == ReportScope::only_differences && items.empty()) return;
        append_list(out, key, items, item);
    }
};

// null marks the file whose directory lacks the array.
void append_shape(std::string& out, const std::optional<k7m::ArrayInfo>& info) {
    if (!info) {
        out += "null";
        return;
    }
    out += "{\"type\":" + std::to_string(k7m::type_code(info->type)) +
           ",\"count\":" + std::to_string(info->count) + "}";
}

// "differing" counts all the pairs that disagree, while "differences" holds only the first of
// them, up to max_reports, so the list may be shorter than the count. "rule" is null when the
// general tolerance applied.
void append_values(std::string& out, const ValuesDifference& v) {
    out += "{";
    append_label(out, v.label);
    out += ",\"type\":" + std::to_string(k7m::type_code(v.type)) +
           ",\"count\":" + std::to_string(v.count) +
           ",\"differing\":" + std::to_string(v.values.differing) + ",\"rule\":";
    append_optional_string(out, v.rule);
    append_list(out, "differences", v.values.first, [&](const ValueDifference& d) {
        out += "{\"element\":" + std::to_string(d.element) + ",\"a\":";
        // Both elements are written in the array's own type, but the differences below stay
        // doubles, since they were computed in double and need not fit that type.
        append_element(out, v.type, d.a, NonFinite::JsonString);
        out += ",\"b\":";
        append_element(out, v.type, d.b, NonFinite::JsonString);
        out += ",\"difference\":";
        append_double(out, d.absolute);
        out += ",\"relative\":";
        append_double(out, d.relative);
        out += "}";
    });
    out += "}";
}

// Starts with a comma, like append_list. null means that no compared pair had a difference to
// measure. For the relative measure, "difference" holds the ratio, not |a − b|.
void append_largest(std::string& out, const char* key, const std::optional<Largest>& largest) {
    out += ",\"" + std::string(key) + "\":";
    if (!largest) {
        out += "null";
        return;
    }
    out += "{\"difference\":";
    append_double(out, largest->difference);
    out += ",";
    append_label(out, largest->label);
    out += ",\"element\":" + std::to_string(largest->element) + "}";
}

// Every list begins with a comma, so the caller must already have written a member of the
// enclosing object.
void append_differences(std::string& out, const DiffReport& r, ReportScope scope) {
    Lists lists{out, scope};
    lists.append("texts", r.texts, [&](const TextDifference& t) {
        out += "{\"what\":";
        append_json_string(out, t.what);
        // null for a text that is not part of a list, such as the program.
        out += ",\"item\":" + (t.item ? std::to_string(*t.item) : std::string("null")) + ",\"a\":";
        append_optional_string(out, t.a);
        out += ",\"b\":";
        append_optional_string(out, t.b);
        out += "}";
    });
    // Shared by the two lists of names below, as `number` is by the two lists of unnamed arrays.
    const auto name = [&](const std::string& n) { append_json_string(out, n); };
    const auto number = [&](std::int32_t n) { out += std::to_string(n); };
    lists.append("array_names_only_in_a", r.names_only_in_a, name);
    lists.append("array_names_only_in_b", r.names_only_in_b, name);
    lists.append("load_steps", r.step_counts, [&](const StepCountDifference& s) {
        out += "{\"name\":";
        append_json_string(out, s.name);
        out += ",\"a\":" + std::to_string(s.a) + ",\"b\":" + std::to_string(s.b) + "}";
    });
    lists.append("unnamed_only_in_a", r.unnamed_only_in_a, number);
    lists.append("unnamed_only_in_b", r.unnamed_only_in_b, number);
    lists.append("shapes", r.shapes, [&](const ShapeDifference& s) {
        out += "{";
        append_label(out, s.label);
        out += ",\"a\":";
        append_shape(out, s.a);
        out += ",\"b\":";
        append_shape(out, s.b);
        out += "}";
    });
    lists.append("values", r.values, [&](const ValuesDifference& v) { append_values(out, v); });
}

// Bare members again, used for the general tolerance and for each rule. strict_zero and the
// combination are left to the caller, which writes them for the general tolerance only.
void append_tolerance(std::string& out, const Tolerance& t) {
    out += "\"absolute\":";
    append_double(out, t.absolute);
    out += ",\"relative\":";
    append_double(out, t.relative);
    out += ",\"peak\":";
    append_double(out, t.peak);
}

}  // namespace

void print_diff_json(std::ostream& stream, const DiffReport& report, ReportScope scope) {
    TextSink sink(stream);
    std::string& out = sink.buffer();
    out += "{" + format_version_key(kDiffFormatVersion) + ",\"file_a\":";
    append_json_string(out, report.file_a);
    out += ",\"file_b\":";
    append_json_string(out, report.file_b);
    // The std::string is needed because two character pointers cannot be joined with +.
    out += std::string(",\"equal\":") + (report.equal() ? "true" : "false");
    out += ",\"tolerance\":{";
    append_tolerance(out, report.tolerance);
    out += std::string(",\"strict_zero\":") + (report.tolerance.strict_zero ? "true" : "false");
    out += std::string(",\"combine\":\"") + combination_name(report.tolerance.combination) + "\"";
    // The rules go inside the "tolerance" object, in the order in which they are tried, so the
    // first match can be worked out from the output.
    append_list(out, "rules", report.rules, [&](const ToleranceRule& rule) {
        out += "{\"pattern\":";
        append_json_string(out, rule.pattern);
        out += ",";
        append_tolerance(out, rule.tolerance);
        out += "}";
    });
    // Closes "tolerance"; what follows belongs to the outer object again.
    out += "}";
    append_differences(out, report, scope);
    out += ",\"summary\":{\"arrays_compared\":" + std::to_string(report.arrays_compared) +
           ",\"arrays_different\":" + std::to_string(report.arrays_different()) +
           ",\"structural_differences\":" + std::to_string(report.structural_differences()) +
           ",\"text_differences\":" + std::to_string(report.text_differences()) +
           ",\"arrays_unread\":" + std::to_string(report.arrays_unread);
    append_largest(out, "largest_absolute", report.largest_absolute);
    append_largest(out, "largest_relative", report.largest_relative);
    // One brace closes the summary, the other the whole object.
    out += "}}\n";
    sink.flush();
}

}  // namespace k7m::inspector
