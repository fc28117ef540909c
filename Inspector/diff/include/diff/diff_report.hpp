// What `qel diff` found between two result files, and its two renderings.
// The report holds the first differences of each array only, so its size does
// not grow with the arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <k7m/file.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diff/diff_values.hpp"
#include "diff/tolerance_rules.hpp"

namespace k7m::inspector {

// An array as diff names it: NAME[STEP], or its QEL number when no name lists it.
struct ArrayLabel {
    std::optional<std::string> name;
    std::int32_t step = 0;
    std::int32_t qel_number = 0;  // in the first file

    std::string text() const;
};

// A text of the files that differs: "program", or item `item` of "header",
// "geometry_names" or "result_names". None: the file has no such item.
struct TextDifference {
    std::string what;
    std::optional<std::size_t> item;
    std::optional<std::string> a;
    std::optional<std::string> b;
};

struct StepCountDifference {
    std::string name;
    std::size_t a = 0;
    std::size_t b = 0;
};

// Type and count of an array in each file; none where a file's directory
// does not hold the number its name lists.
struct ShapeDifference {
    ArrayLabel label;
    std::optional<k7m::ArrayInfo> a;
    std::optional<k7m::ArrayInfo> b;
};

struct ValuesDifference {
    ArrayLabel label;
    k7m::ElementType type = k7m::ElementType::integer;
    std::size_t count = 0;
    ValueComparison values;
    std::optional<std::string> rule;  // the pattern of the --tol rule that applied; none: default
};

// The largest difference over the arrays compared, and where.
struct Largest {
    double difference = 0;
    ArrayLabel label;
    std::size_t element = 0;
};

struct DiffReport {
    std::string file_a;
    std::string file_b;
    Tolerance tolerance;  // the default
    std::vector<ToleranceRule> rules;

    std::vector<TextDifference> texts;
    std::vector<std::string> names_only_in_a;
    std::vector<std::string> names_only_in_b;
    std::vector<StepCountDifference> step_counts;
    std::vector<std::int32_t> unnamed_only_in_a;  // QEL numbers
    std::vector<std::int32_t> unnamed_only_in_b;
    std::vector<ShapeDifference> shapes;
    std::vector<ValuesDifference> values;

    std::size_t arrays_compared = 0;  // pairs of the same type and count
    std::size_t arrays_unread = 0;    // of those, complex or character: type and count only
    std::optional<Largest> largest_absolute;
    std::optional<Largest> largest_relative;

    // Pairs compared whose values differ.
    std::size_t arrays_different() const { return values.size(); }
    // What one file has and the other has not, or not so: names, load steps,
    // unnamed arrays, element types and counts. Each counts as a difference.
    std::size_t structural_differences() const;
    std::size_t text_differences() const { return texts.size(); }
    // No difference of any kind: the exit status 0.
    bool equal() const;
};

// What a report leaves out with --only-differences: the summary line of the
// text, the empty lists of the JSON.
enum class ReportScope { everything, only_differences };

// Labelled lines, the first differences of each array under its line, and a
// summary line.
void print_diff_text(std::ostream& stream, const DiffReport& report,
                     ReportScope scope = ReportScope::everything);

// The same as one JSON object.
void print_diff_json(std::ostream& stream, const DiffReport& report,
                     ReportScope scope = ReportScope::everything);

}  // namespace k7m::inspector
