/*
 * Runs the comparison of two result files from checked options to exit status. The options become
 * one settings object before any file is opened; when an output path is given, a callback in those
 * settings passes each compared pair on to the file of differences while the comparison runs. Both
 * inputs are closed before that file is committed, and the report is printed last. An exception on
 * the way leaves the commit undone.
 */
#include <cmath>
#include <iostream>
#include <memory>

#include "commands.hpp"
#include "diff/diff_files.hpp"
#include "diff_output.hpp"
#include "model/array_selector.hpp"
#include "model/inspector_error.hpp"
#include "output/damage_warning.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

namespace {

void check_tolerance(const char* option, double value) {
    // Refuses NaN and both infinities as well as negative numbers; -0.0 passes, since it is not
    // below 0.
    if (!std::isfinite(value) || value < 0)
        throw InspectorError(std::string(option) + " must be a number of at least 0");
}

IgnoredTexts ignored_of(const std::vector<std::string>& names) {
    IgnoredTexts ignored;
    for (const auto& name : names) {
        // Independent tests, so the order of the names and repeats make no difference, and a name
        // that is none of the three sets nothing.
        if (name == "header") ignored.header = true;
        if (name == "geometry-names") ignored.geometry_names = true;
        if (name == "result-names") ignored.result_names = true;
    }
    return ignored;
}

DiffSettings settings_of(const DiffOptions& options) {
    check_tolerance("--atol", options.absolute_tolerance);
    check_tolerance("--rtol", options.relative_tolerance);
    // Must come before the cast to std::size_t below, which would turn -1 into the largest value
    // of that type instead of an error.
    if (options.max_reports < 0) throw InspectorError("--max-reports must be at least 0");
    for (const auto& name : options.arrays) check_array_name(name);
    DiffSettings settings;
    settings.tolerance = {options.absolute_tolerance, options.relative_tolerance,
                          options.strict_zero};
    // Set before the rules are parsed, because each parse is handed `settings.tolerance` as it
    // stands at that moment.
    settings.tolerance.combination =
        options.combine == "either" ? Combination::either : Combination::sum;
    // The rules of --tol first, then those of each --tol-file, in order.
    for (const auto& text : options.tolerances)
        settings.rules.push_back(parse_tolerance_rule(text, settings.tolerance, "--tol " + text));
    // Order matters, as the first rule that matches an array's name decides: with one --tol and a
    // file of two lines, the --tol is rule 0 and the lines are rules 1 and 2.
    for (const auto& path : options.tolerance_files)
        for (auto& rule : read_tolerance_file(path, settings.tolerance))
            settings.rules.push_back(std::move(rule));
    settings.arrays = options.arrays;
    settings.excluded = options.excluded;
    settings.ignored = ignored_of(options.ignored);
    settings.max_reports = static_cast<std::size_t>(options.max_reports);
    return settings;
}

// The damage warnings of both files; whether there was one.
bool warn_of_damage(ResultFile& a, ResultFile& b) {
    // A damaged file may differ, or not, in what could not be read.
    bool damaged = false;
    // Goes through both files without stopping at the first warning, so that two damaged files
    // give two lines.
    for (ResultFile* file : {&a, &b}) {
        const auto warning = damage_warning(file->path(), file->file().damage());
        if (warning.empty()) continue;
        std::cerr << warning << std::endl;
        damaged = true;
    }
    return damaged;
}

}  // namespace

int run_diff(const CommonOptions& common, const DiffOptions& options) {
    DiffSettings settings = settings_of(options);
    ResultFile a(common, options.file_a);
    ResultFile b(common, options.file_b);
    std::unique_ptr<DiffOutput> output;
    if (!options.output.empty()) {
        output = std::make_unique<DiffOutput>(options.output, a.file(), options.file_a,
                                              options.file_b, settings.max_reports);
        // The lambda holds `output` by reference, so `output` has to stay alive and in place until
        // compare_files returns.
        settings.on_compared = [&](const ComparedPair& pair) { output->add(pair); };
    }
    DiffReport report = compare_files(a.file(), b.file(), settings);
    report.file_a = options.file_a;
    report.file_b = options.file_b;
    const bool damaged = warn_of_damage(a, b);
    a.close();
    b.close();
    // Reached only when the comparison and both closes went through without throwing. It comes
    // before the printing, so a reader that leaves early cannot cost the file of differences.
    if (output) output->commit();
    if (!options.quiet) {
        const ReportScope scope =
            options.only_differences ? ReportScope::only_differences : ReportScope::everything;
        try {
            if (options.json)
                print_diff_json(std::cout, report, scope);
            else
                print_diff_text(std::cout, report, scope);
        } catch (const OutputClosed&) {
            // `qel diff A B | head`: the status still tells what was found.
        }
    }
    // Tested before equality: a damaged input gives 2 even when the report found no difference,
    // and --quiet changes nothing here.
    if (damaged) return kDiffTrouble;
    return report.equal() ? kSame : kDifferent;
}

}  // namespace k7m::inspector
