// The subcommands of qel. Each returns the program's exit status and throws
// InspectorError (or a k7m::Error) for a failure to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace k7m::inspector {

// Options every subcommand takes.
struct CommonOptions {
    std::string runner;    // empty: the runner k7m::default_runner() names
    std::string library;   // empty: k7m::default_library(), or the one the runner links
    bool isolate = false;  // read through a runner (also when `runner` names one)
    bool verbose = false;  // the library's own lines to standard error
};

struct InfoOptions {
    std::string file;
    bool json = false;
};

struct ListOptions {
    std::string file;
    bool long_form = false;
    bool json = false;
};

struct DumpOptions {
    std::string file;
    std::string array;                 // a QEL number or NAME[INDEX]
    std::string format_name = "text";  // text, csv, json or npy
    bool json = false;                 // --json: format_name "json"
    std::string output;                // empty: standard output
    std::string steps;  // "all" or "A:B" for the load steps of a name; empty: one array
    std::string range;  // "A:B" for elements A to B-1 of the one array; empty: all of them
};

struct SeriesOptions {
    std::string file;
    std::string name;
    std::string reduce = "max";  // max, min, absmax or mean
    bool json = false;
};

struct ExportOptions {
    std::string file;
    std::string output;
    std::vector<std::string> arrays;  // names; empty: every array
    bool quiet = false;
    std::string layout;  // "groups" or "netcdf"; empty: netcdf for OUT.nc, else groups
    int deflate = 0;     // compression level of the netcdf layout, 0 to 9
};

// `refs` writes a reference set of one file, or of several combined
// (<k7m/references.hpp>).
struct RefsOptions {
    std::vector<std::string> files;
    std::string output;      // empty: standard output
    std::string target_url;  // empty: the files' absolute paths
};

// `diff` compares two files: exit status 0 when they agree, 1 when they
// differ; a failure exits with 2 (the convention of diff(1)).
struct DiffOptions {
    std::string file_a;
    std::string file_b;
    double relative_tolerance = 0;
    double absolute_tolerance = 0;
    std::vector<std::string> arrays;      // names; empty: every array
    std::vector<std::string> tolerances;  // PATTERN=LIMITS, in the order given
    std::vector<std::string> tolerance_files;
    std::string combine = "sum";        // or "either"
    std::vector<std::string> excluded;  // name patterns
    std::vector<std::string> ignored;   // header, geometry-names, result-names
    bool json = false;
    bool quiet = false;
    bool only_differences = false;
    std::string output;             // the file of differences; empty: none
    std::int64_t max_reports = 10;  // differences listed per array, at least 0
    bool strict_zero = false;       // -0.0 differs from 0.0
};
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kDiffTrouble = 2;

int run_info(const CommonOptions& common, const InfoOptions& options);
int run_ls(const CommonOptions& common, const ListOptions& options);
int run_dump(const CommonOptions& common, const DumpOptions& options);
int run_export(const CommonOptions& common, const ExportOptions& options);
int run_diff(const CommonOptions& common, const DiffOptions& options);
int run_dump_steps(const CommonOptions& common, const DumpOptions& options);
int run_series(const CommonOptions& common, const SeriesOptions& options);
int run_refs(const CommonOptions& common, const RefsOptions& options);

}  // namespace k7m::inspector
