/*
 * Writes a DiffReport as lines for a reader: texts first, then names, step counts and shapes, then
 * the differing values of each array, and last a one-line summary. The helpers append to the
 * buffer of one TextSink, and only the values, which can run to many lines, let it flush on the
 * way. A section with nothing to report prints nothing, so under only_differences a report without
 * differences gives no output.
 */
#include "diff/diff_report.hpp"
#include "diff_value_text.hpp"
#include "output/escaped_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

namespace {

// A missing text is shown as (none) without quotes, so it cannot be taken for an empty text, which
// shows as "".
std::string quoted(const std::optional<std::string>& text) {
    return text ? "\"" + printable(*text) + "\"" : "(none)";
}

std::string shape(const std::optional<k7m::ArrayInfo>& info) {
    if (!info) return "(not on the file)";
    return std::string(k7m::type_name(info->type)) + " x " + std::to_string(info->count);
}

// Puts a space before each item, so the result follows a colon directly: 3 and 7 give " 3 7".
template <class List>
std::string joined(const List& items) {
    std::string out;
    for (const auto& item : items) {
        // Has to be decided at compile time, because std::to_string does not accept a string and
        // the other branch would not compile for a list of names.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, std::string>)
            out += " " + item;
        else
            out += " " + std::to_string(item);
    }
    return out;
}

void print_texts(std::string& out, const DiffReport& report) {
    for (const auto& t : report.texts) {
        out += t.what;
        // Items of a list read as header[3]; the program has no item number and stands alone.
        if (t.item) out += "[" + std::to_string(*t.item) + "]";
        out += ": " + quoted(t.a) + " | " + quoted(t.b) + "\n";
    }
}

void print_names(std::string& out, const DiffReport& report) {
    if (!report.names_only_in_a.empty())
        out += "array names only in A:" + joined(report.names_only_in_a) + "\n";
    if (!report.names_only_in_b.empty())
        out += "array names only in B:" + joined(report.names_only_in_b) + "\n";
    for (const auto& s : report.step_counts)
        out += "load steps of " + s.name + ": " + std::to_string(s.a) + " | " +
               std::to_string(s.b) + "\n";
    if (!report.unnamed_only_in_a.empty())
        out += "unnamed arrays only in A:" + joined(report.unnamed_only_in_a) + "\n";
    if (!report.unnamed_only_in_b.empty())
        out += "unnamed arrays only in B:" + joined(report.unnamed_only_in_b) + "\n";
    for (const auto& s : report.shapes)
        out += s.label.text() + ": " + shape(s.a) + " | " + shape(s.b) + "\n";
}

// Takes the sink and not just its buffer, so that a long list of elements can be flushed line by
// line.
void print_values(TextSink& sink, const ValuesDifference& v) {
    std::string& out = sink.buffer();
    out += v.label.text() + ": " + std::to_string(v.values.differing) + " of " +
           std::to_string(v.count) + " elements differ";
    if (v.rule) out += " (tolerance of " + printable(*v.rule) + ")";
    out += "\n";
    for (const auto& d : v.values.first) {
        out += "  element " + std::to_string(d.element) + ": ";
        append_element(out, v.type, d.a, NonFinite::Bare);
        out += " | ";
        append_element(out, v.type, d.b, NonFinite::Bare);
        out += " (difference ";
        append_number(out, d.absolute);
        out += ")\n";
        sink.maybe_flush();
    }
    // Only the first max_reports differences are kept: with 10 differing and 3 kept, this prints
    // "... 7 more".
    if (v.values.differing > v.values.first.size())
        out += "  ... " + std::to_string(v.values.differing - v.values.first.size()) + " more\n";
}

// Adds no line end and no separator, since the caller joins two of these into one summary line.
void append_largest(std::string& out, const char* what, const std::optional<Largest>& largest) {
    out += std::string("largest ") + what + " difference ";
    // As JSON's null: no pair of values differs at all.
    if (!largest) {
        out += "none";
        return;
    }
    append_number(out, largest->difference);
    out += " at " + largest->label.text() + " element " + std::to_string(largest->element);
}

// Adds a plain s for every count but 1, so 0 gives "0 text differences"; it suits only nouns with
// that plural.
std::string counted(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

void print_diff_text(std::ostream& stream, const DiffReport& report, ReportScope scope) {
    TextSink sink(stream);
    std::string& out = sink.buffer();
    print_texts(out, report);
    print_names(out, report);
    for (const auto& v : report.values) print_values(sink, v);
    // Leaves before the summary, so the buffer has to be flushed here as well as at the end.
    if (scope == ReportScope::only_differences) {
        sink.flush();
        return;
    }
    out += std::to_string(report.arrays_compared) + " arrays compared, " +
           std::to_string(report.arrays_different()) + " different, " +
           counted(report.structural_differences(), "structural difference") + ", " +
           counted(report.text_differences(), "text difference") + "; ";
    append_largest(out, "absolute", report.largest_absolute);
    out += "; ";
    append_largest(out, "relative", report.largest_relative);
    out += "\n";
    sink.flush();
}

}  // namespace k7m::inspector
