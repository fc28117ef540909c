/*
 * Turns tolerance settings written as text into ToleranceRule values and picks the rule that
 * applies to a name. Rules come from a single text or from a file with one rule per line. Each
 * text is split at its last '=' into a pattern and a comma-separated list of limits, and each
 * limit goes through apply_part and tolerance_value, which throw InspectorError on bad input. The
 * `where` text travels down through these calls so that each message names the place of the fault.
 */
#include "diff/tolerance_rules.hpp"

#include <charconv>
#include <cmath>
#include <fstream>

#include "model/inspector_error.hpp"
#include "name_pattern.hpp"
#include "output/escaped_text.hpp"

namespace k7m::inspector {

namespace {

// The result is a view into `text`, so it lives only as long as the characters behind it. '\r' is
// cut too, which lets lines ending in CRLF parse the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Blank text has no first character to keep, and substr would throw on npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

double tolerance_value(std::string_view text, const std::string& where) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "1e-3x" is caught by comparing
    // `end`. It also accepts "inf" and "nan", hence the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        throw InspectorError(where + ": \"" + printable(std::string(text)) +
                             "\" is not a number of at least 0");
    return value;
}

void apply_part(std::string_view part, Tolerance& tolerance, const std::string& where) {
    const auto colon = part.find(':');
    const std::string_view key = trimmed(part.substr(0, colon));
    // Must come before the value is read: with npos, colon + 1 wraps to 0 and the whole part would
    // be taken as the number.
    if (colon == std::string_view::npos)
        throw InspectorError(where + ": \"" + printable(std::string(part)) +
                             "\" is not atol:A, rtol:R or peak:P");
    const double value = tolerance_value(trimmed(part.substr(colon + 1)), where);
    if (key == "atol")
        tolerance.absolute = value;
    else if (key == "rtol")
        tolerance.relative = value;
    else if (key == "peak")
        tolerance.peak = value;
    else
        throw InspectorError(where + ": unknown part \"" + printable(std::string(key)) +
                             "\" (atol, rtol or peak)");
}

}  // namespace

// Splitting at the last '=' lets the pattern hold one itself: "A=B=atol:1" gives the pattern "A=B"
// and the limit "atol:1".
ToleranceRule parse_tolerance_rule(std::string_view text, const Tolerance& base,
                                   const std::string& where) {
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        throw InspectorError(where + ": \"" + printable(std::string(text)) +
                             "\" is not PATTERN=LIMITS");
    ToleranceRule rule{std::string(text.substr(0, equals)), base};
    // A limit the rule does not name is 0 rather than the one from `base`: "P*=rtol:0.01" leaves
    // absolute and peak at 0.
    rule.tolerance.absolute = rule.tolerance.relative = rule.tolerance.peak = 0;
    std::string_view limits = text.substr(equals + 1);
    if (trimmed(limits).empty()) throw InspectorError(where + ": the tolerance after = is empty");
    while (!limits.empty()) {
        const auto comma = limits.find(',');
        apply_part(limits.substr(0, comma), rule.tolerance, where);
        limits = comma == std::string_view::npos ? std::string_view() : limits.substr(comma + 1);
    }
    return rule;
}

std::vector<ToleranceRule> read_tolerance_file(const std::filesystem::path& path,
                                               const Tolerance& base) {
    std::ifstream in(path);
    if (!in) throw InspectorError("cannot read the tolerance file " + printable(path.string()));
    std::vector<ToleranceRule> rules;
    std::string line;
    // Blank and comment lines are counted as well, so the number in a message is the one an editor
    // shows.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        rules.push_back(parse_tolerance_rule(
            text, base, printable(path.string()) + ", line " + std::to_string(number)));
    }
    // The loop also ends on a failed read; without this test the rules read so far would pass for
    // the whole file.
    if (in.bad())
        throw InspectorError("cannot read the tolerance file " + printable(path.string()));
    return rules;
}

// The first match wins, so order in the list matters. The pointer refers to an element of `rules`
// and is valid only while that vector is unchanged; null means no rule matches.
const ToleranceRule* matching_rule(const std::vector<ToleranceRule>& rules, std::string_view name) {
    for (const auto& rule : rules)
        if (matches_pattern(rule.pattern, name)) return &rule;
    return nullptr;
}

}  // namespace k7m::inspector
