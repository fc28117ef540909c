// Walks two open result files side by side for `qel diff`: their texts, array
// names, load steps, array types and counts, then the values of each pair of
// arrays, read in batches of bounded size.
#pragma once

#include <cstddef>
#include <k7m/file.hpp>
#include <string>
#include <vector>

#include "diff/diff_report.hpp"

namespace k7m::inspector {

struct DiffSettings {
    Tolerance tolerance;
    std::vector<std::string> arrays;  // names; empty: every array, unnamed ones too
    std::size_t max_reports = 10;     // differences listed per array
};

// Fills everything of the report but its file names. Throws InspectorError
// for a name of `settings.arrays` that neither file has, k7m::Error when a
// runner fails.
DiffReport compare_files(k7m::File& a, k7m::File& b, const DiffSettings& settings);

}  // namespace k7m::inspector
