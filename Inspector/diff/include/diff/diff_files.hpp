// Walks two open result files side by side for `qel diff`: their texts, array
// names, load steps, array types and counts, then the values of each pair of
// arrays, read in batches of bounded size.
#pragma once

#include <cstddef>
#include <functional>
#include <k7m/file.hpp>
#include <string>
#include <vector>

#include "diff/diff_report.hpp"
#include "diff/tolerance_rules.hpp"
#include "model/array_view.hpp"

namespace k7m::inspector {

// The texts of the files that `--ignore` leaves out of the comparison.
struct IgnoredTexts {
    bool header = false;
    bool geometry_names = false;
    bool result_names = false;
};

// A pair of arrays whose values were compared, for a file of the differences.
struct ComparedPair {
    const ArrayLabel& label;
    const ArrayView& a;
    const ArrayView& b;
};

struct DiffSettings {
    Tolerance tolerance;                // for the arrays that no rule matches
    std::vector<ToleranceRule> rules;   // the first that matches an array's name wins
    std::vector<std::string> arrays;    // names; empty: every array, unnamed ones too
    std::vector<std::string> excluded;  // patterns of names (or QEL numbers) left out
    IgnoredTexts ignored;
    std::size_t max_reports = 10;  // differences listed per array
    // Called for every pair whose values were compared, while both are read.
    std::function<void(const ComparedPair&)> on_compared{};
};

// The text that `--tol` and `--exclude` patterns match for an array: its
// name, or its QEL number when no name lists it.
std::string pattern_subject(const ArrayLabel& label);

// Fills everything of the report but its file names. Throws InspectorError
// for a name of `settings.arrays` that neither file has, k7m::Error when a
// runner fails.
DiffReport compare_files(k7m::File& a, k7m::File& b, const DiffSettings& settings);

}  // namespace k7m::inspector
