/*
 * Compares two result files and turns the outcome into the exit status of `diff`. The options are
 * checked and copied into the settings before either file is opened, so a bad option costs no
 * reading. The report and the damage found on both files are gathered first, then the files are
 * closed, and only then is the report printed.
 */
#include <cmath>
#include <iostream>

#include "cli/commands.hpp"
#include "cli/result_file.hpp"
#include "diff/diff_files.hpp"
#include "model/array_selector.hpp"
#include "model/inspector_error.hpp"
#include "output/damage_warning.hpp"

namespace k7m::inspector {

namespace {

void check_tolerance(const char* option, double value) {
    // NaN needs its own test: `NaN < 0` is false, so the second condition alone would let it
    // through.
    if (std::isnan(value) || value < 0)
        throw InspectorError(std::string(option) + " must be a number of at least 0");
}

DiffSettings settings_of(const DiffOptions& options) {
    check_tolerance("--atol", options.absolute_tolerance);
    check_tolerance("--rtol", options.relative_tolerance);
    for (const auto& name : options.arrays) check_array_name(name);
    DiffSettings settings;
    settings.tolerance = {options.absolute_tolerance, options.relative_tolerance,
                          options.strict_zero};
    settings.arrays = options.arrays;
    settings.max_reports = options.max_reports;
    return settings;
}

}  // namespace

int run_diff(const CommonOptions& common, const DiffOptions& options) {
    const DiffSettings settings = settings_of(options);
    ResultFile a(common, options.file_a);
    ResultFile b(common, options.file_b);
    DiffReport report = compare_files(a.file(), b.file(), settings);
    report.file_a = options.file_a;
    report.file_b = options.file_b;
    // A damaged file may differ, or not, in what could not be read.
    bool damaged = false;
    for (ResultFile* file : {&a, &b}) {
        const auto warning = damage_warning(file->path(), file->file().damage());
        if (warning.empty()) continue;
        std::cerr << warning << std::endl;
        damaged = true;
    }
    a.close();
    b.close();
    if (!options.quiet) {
        if (options.json)
            print_diff_json(std::cout, report);
        else
            print_diff_text(std::cout, report);
    }
    // Damage outranks the comparison: two files that agree in all that was compared still give 2,
    // not 0, once either has a warning.
    if (damaged) return kDiffTrouble;
    return report.equal() ? kSame : kDifferent;
}

}  // namespace k7m::inspector
