// qel: inspects QEL result files and exports their arrays.
//
//   qel info FILE [--json]
//   qel ls FILE [--long] [--json]
//   qel dump FILE (NUMBER | NAME[INDEX]) [--format text|csv|json|npy] [--output PATH]
//   qel dump FILE NAME --steps all|A:B [--format ...] [--output PATH]
//   qel series FILE NAME [--reduce max|min|absmax|mean] [--json]
//   qel refs FILE... [--output refs.json] [--target-url URL]
//   qel export FILE OUT.h5 [--arrays NAME...] [--quiet] [--layout groups|netcdf] [--deflate 0-9]
//   qel diff A B [--rtol R] [--atol A] [--tol PATTERN=LIMITS]... [--tol-file FILE]
//                [--combine sum|either] [--arrays NAME...] [--exclude PATTERN]...
//                [--ignore header|geometry-names|result-names]... [--json] [--quiet]
//                [--only-differences] [--output DIFF.nc] [--max-reports N] [--strict-zero]
//   qel --version
//
// Failures are one line on standard error and exit status 1; a wrong command
// line exits with status 2. `diff` follows diff(1) instead: 0 same, 1
// different, 2 trouble.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <k7m/errors.hpp>
#include <k7m/installation.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "output/escaped_text.hpp"
#include "output/standard_streams.hpp"
#include "unknown_subcommand.hpp"

namespace {

using namespace k7m::inspector;

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;
// When standard output's reader goes away: 0, as grep and ripgrep do, so that
// `set -o pipefail` scripts do not fail (diff keeps its own status).
constexpr int kReaderWentAway = 0;

struct Requests {
    CommonOptions common;
    InfoOptions info;
    ListOptions ls;
    DumpOptions dump;
    ExportOptions exporting;
    DiffOptions diff;
    SeriesOptions series;
    RefsOptions refs;
};

void add_common_options(CLI::App& app, CommonOptions& common) {
    app.add_flag("--isolate", common.isolate,
                 "read through a runner process (as $K7M_ISOLATE=1 does): a file that crashes "
                 "the library crashes the runner, not qel");
    app.add_option("--runner", common.runner, "the runner program (implies --isolate)")
        ->default_str("$K7M_RUNNER, else k7m_runner beside qel");
    app.add_option("--library", common.library, "the result library")
        ->default_str("the one the runner links");
    app.add_flag("-v,--verbose", common.verbose,
                 "copy the library's own messages to standard error");
}

void add_subcommands(CLI::App& app, Requests& r) {
    auto* info = app.add_subcommand("info", "program, time stamp, header, names and counts");
    info->add_option("FILE", r.info.file, "a QEL result file")->required();
    info->add_flag("--json", r.info.json, "one JSON object instead of labelled lines");

    auto* ls = app.add_subcommand("ls", "one line per array on the file");
    ls->add_option("FILE", r.ls.file, "a QEL result file")->required();
    ls->add_flag("-l,--long", r.ls.long_form, "add element type, count and bytes");
    ls->add_flag("--json", r.ls.json, "a JSON array of objects instead of columns");

    auto* dump = app.add_subcommand("dump", "the values of one array");
    dump->add_option("FILE", r.dump.file, "a QEL result file")->required();
    dump->add_option("ARRAY", r.dump.array, "a QEL number, or NAME[INDEX] (e.g. TNPRES[0])")
        ->required();
    auto* format = dump->add_option("-f,--format", r.dump.format_name, "text, csv, json or npy")
                       ->check(CLI::IsMember({"text", "csv", "json", "npy"}))
                       ->default_str("text");
    dump->add_flag("--json", r.dump.json, "the same as --format json")->excludes(format);
    dump->add_option("-o,--output", r.dump.output, "write to PATH instead of standard output");
    auto* steps = dump->add_option(
        "--steps", r.dump.steps, "with ARRAY a NAME: its load steps, all or A:B (steps A to B-1)");
    dump->add_option("--range", r.dump.range,
                     "only elements A:B (A to B-1) of the array, read alone from the file")
        ->excludes(steps);

    auto* series = app.add_subcommand("series", "one value of a name per load step");
    series->add_option("FILE", r.series.file, "a QEL result file")->required();
    series->add_option("NAME", r.series.name, "an array name (e.g. TNPRES)")->required();
    series->add_option("--reduce", r.series.reduce, "max, min, absmax or mean")
        ->check(CLI::IsMember({"max", "min", "absmax", "mean"}))
        ->default_str("max");
    series->add_flag("--json", r.series.json, "one JSON object instead of lines");

    auto* exporting = app.add_subcommand("export", "every array (or those named) into HDF5");
    exporting->add_option("FILE", r.exporting.file, "a QEL result file")->required();
    exporting->add_option("OUT", r.exporting.output, "the HDF5 file to write")->required();
    exporting->add_option("--arrays", r.exporting.arrays, "only the arrays of these names")
        ->expected(1, -1);
    exporting->add_flag("-q,--quiet", r.exporting.quiet, "no progress bar");
    exporting
        ->add_option("--layout", r.exporting.layout,
                     "groups: /NAME/INDEX datasets; netcdf: one netCDF-4 variable per name")
        ->check(CLI::IsMember({"groups", "netcdf"}))
        ->default_str("netcdf for OUT.nc, else groups");
    exporting->add_option("--deflate", r.exporting.deflate, "compression of --layout netcdf")
        ->check(CLI::Range(0, 9))
        ->default_str("0");
}

void add_diff_subcommand(CLI::App& app, DiffOptions& d) {
    auto* diff =
        app.add_subcommand("diff", "compare two files: texts, names, steps, arrays, values");
    diff->footer(
        "Values a (of A) and b (of B) agree when |a - b| <= ATOL + RTOL * |b| + PEAK * P "
        "(--combine sum; --combine either: the largest of the three), P the largest finite "
        "magnitude of A's array. The first --tol (then --tol-file line) whose PATTERN matches "
        "an array's name gives its ATOL, RTOL and PEAK; --atol and --rtol the rest. NaN agrees "
        "with NaN, an infinity with itself, -0.0 with 0.0 unless --strict-zero.\n"
        "Exit status (as diff's, not qel's usual): 0 the files agree, 1 they differ (values, "
        "structure or texts), 2 trouble (a missing or unreadable file, not a QEL file, a bad "
        "option).");
    diff->add_option("A", d.file_a, "a QEL result file")->required();
    diff->add_option("B", d.file_b, "the QEL result file to compare it with")->required();
    diff->add_option("--rtol", d.relative_tolerance, "relative tolerance, a fraction of |b|")
        ->default_str("0");
    diff->add_option("--atol", d.absolute_tolerance, "absolute tolerance")->default_str("0");
    diff->add_option("--tol", d.tolerances,
                     "PATTERN=LIMITS: the tolerance of the arrays whose names PATTERN (a glob) "
                     "matches, LIMITS a comma-separated subset of atol:A,rtol:R,peak:P")
        ->take_all()
        ->allow_extra_args(false);
    diff->add_option("--tol-file", d.tolerance_files, "a file of PATTERN=LIMITS lines")
        ->allow_extra_args(false);
    diff->add_option("--combine", d.combine,
                     "sum: within atol + rtol*|b| + peak*P; either: within one of them")
        ->check(CLI::IsMember({"sum", "either"}))
        ->default_str("sum");
    diff->add_option("--arrays", d.arrays, "only the arrays of these names")->expected(1, -1);
    diff->add_option("--exclude", d.excluded,
                     "leave out the arrays whose names (QEL numbers if unnamed) PATTERN matches")
        ->allow_extra_args(false);
    diff->add_option("--ignore", d.ignored, "leave out a text of the files")
        ->check(CLI::IsMember({"header", "geometry-names", "result-names"}))
        ->allow_extra_args(false);
    diff->add_flag("--json", d.json, "one JSON object instead of lines");
    diff->add_flag("-q,--quiet", d.quiet, "no output, the exit status only");
    diff->add_flag("--only-differences", d.only_differences,
                   "no summary line (JSON: no empty lists)");
    diff->add_option("-o,--output", d.output,
                     "write B - A of every array compared to this netCDF-4 (HDF5) file");
    diff->add_option("--max-reports", d.max_reports,
                     "differences listed per array (and worst positions in --output), at least 0")
        ->default_str("10");
    diff->add_flag("--strict-zero", d.strict_zero, "-0.0 and 0.0 differ");
}

void add_refs_subcommand(CLI::App& app, RefsOptions& refs_options) {
    auto* refs = app.add_subcommand(
        "refs", "a reference set for zarr and fsspec: the files read with no k7m at all");
    refs->add_option("FILE", refs_options.files,
                     "QEL result files; several make one set with a run dimension")
        ->required();
    refs->add_option("-o,--output", refs_options.output,
                     "write to PATH instead of standard output");
    refs->add_option("--target-url", refs_options.target_url,
                     "where readers find the file (one file), or a base URL ending in / "
                     "(each file at URL + its name)")
        ->default_str("the files' absolute paths");
}

int dispatch(const CLI::App& app, const Requests& r) {
    if (app.got_subcommand("info")) return run_info(r.common, r.info);
    if (app.got_subcommand("ls")) return run_ls(r.common, r.ls);
    if (app.got_subcommand("dump")) return run_dump(r.common, r.dump);
    if (app.got_subcommand("series")) return run_series(r.common, r.series);
    if (app.got_subcommand("diff")) return run_diff(r.common, r.diff);
    if (app.got_subcommand("refs")) return run_refs(r.common, r.refs);
    return run_export(r.common, r.exporting);
}

std::vector<std::string> subcommand_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    return names;
}

void report(const std::exception& e) {
    const bool from_runner = dynamic_cast<const k7m::RunnerError*>(&e) != nullptr ||
                             dynamic_cast<const k7m::ProtocolError*>(&e) != nullptr;
    std::fprintf(stderr, "qel: %s%s\n", from_runner ? "runner: " : "", printable(e.what()).c_str());
}

}  // namespace

// Only the making of the command line, before the first try, can throw out of
// here, and only on a fault of this program.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    survive_a_closed_reader();
    CLI::App app("Inspects QEL result files and exports their arrays.", "qel");
    app.set_version_flag("--version", "qel " + std::string(k7m::version()));
    Requests requests;
    add_common_options(app, requests.common);
    // Subcommands take the common options after their own arguments too.
    app.fallthrough();
    // Options start with '-' on every system: a path such as /data/run.qel is
    // an argument, never a Windows-style option.
    app.allow_windows_style_options(false);
    add_subcommands(app, requests);
    add_diff_subcommand(app, requests.diff);
    add_refs_subcommand(app, requests.refs);
    app.footer(
        "Exit status: 0 success, 1 failure, 2 a wrong command line; diff: 0 the files agree, "
        "1 they differ, 2 trouble.");
    app.require_subcommand(1);
    if (const auto unknown =
            unknown_subcommand(std::vector<std::string_view>(argv + 1, argv + argc),
                               subcommand_names(app), {"--runner", "--library"})) {
        std::fprintf(stderr, "qel: %s (see qel --help)\n", unknown->c_str());
        return kBadCommandLine;
    }
    try {
        app.parse(argc, argv);
        if (requests.dump.json) requests.dump.format_name = "json";
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "qel: %s (see qel --help)\n", e.what());
        return kBadCommandLine;
    }
    InterruptCatcher catcher;
    try {
        const int status = dispatch(app, requests);
        try {
            finish_standard_output();
        } catch (const OutputClosed&) {
            // The status stands: what was read went out, the rest no one wanted.
        }
        return status;
    } catch (const OutputClosed&) {
        // `qel dump ... | head`: the reader had enough. Quiet, and a success.
        return kReaderWentAway;
    } catch (const std::exception& e) {
        // A lost runner or a failed write may be what the interrupt caused.
        if (interrupted())
            std::fprintf(stderr, "qel: interrupted\n");
        else
            report(e);
    }
    return app.got_subcommand("diff") ? kDiffTrouble : kFailed;
}
