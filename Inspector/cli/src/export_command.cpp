/*
 * Exports arrays of a result file into an HDF5 file, in a groups or a netCDF layout. The options
 * are checked first, then the input is opened and the names asked for are looked up, all before
 * the output is begun. Either layout is written to a temporary file, which replaces the target
 * only after the input has closed without error and no interrupt is pending. Arrays whose element
 * type is not handed out are left out and named on standard error at the end.
 */
#include <cstdio>

#include "commands.hpp"
#include "export/hdf5_writer.hpp"
#include "export/netcdf_export.hpp"
#include "export/netcdf_writer.hpp"
#include "model/array_selector.hpp"
#include "model/catalogue.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "model/pulled_array.hpp"
#include "output/dump_formats.hpp"
#include "output/pending_file.hpp"
#include "output/progress_bar.hpp"
#include "output/standard_streams.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

namespace {

// Uses the same test as the writing loop, so an entry is either written or listed here, never
// both.
std::vector<ArrayEntry> skipped_of(const std::vector<ArrayEntry>& chosen) {
    std::vector<ArrayEntry> skipped;
    for (const auto& entry : chosen)
        if (!k7m::is_delivered(entry.info.type)) skipped.push_back(entry);
    return skipped;
}

void report_skipped(const std::vector<ArrayEntry>& skipped) {
    if (skipped.empty()) return;
    std::string line =
        "qel: not exported, the runner hands out integer, real and double arrays only:";
    for (const auto& entry : skipped)
        line += " " + std::to_string(entry.qel_number) + " (" +
                std::string(k7m::type_name(entry.info.type)) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Every chosen array into the HDF5 file at `path`; only one array is in
// memory at a time.
void write_export(k7m::File& file, const std::vector<ArrayEntry>& chosen, const FileFacts& facts,
                  const std::filesystem::path& path, bool quiet) {
    Hdf5Writer writer(path);
    writer.write_facts(facts);
    std::uint64_t total_bytes = 0;
    // Counts delivered arrays only, since skipped ones add no bytes and would keep the bar short
    // of its total.
    for (const auto& entry : chosen)
        if (k7m::is_delivered(entry.info.type)) total_bytes += entry.bytes();
    ProgressBar bar(stderr, !quiet && is_terminal(stderr), chosen.size(), total_bytes);
    for (const auto& entry : chosen) {
        stop_if_interrupted();
        const bool delivered = k7m::is_delivered(entry.info.type);
        // The PulledArray is a temporary that lives until the end of this statement, long enough
        // for the view, and is released before the next array is pulled.
        if (delivered)
            writer.write_array(PulledArray(file, entry).view(),
                               [&](std::uint64_t slice) { bar.add_bytes(slice); });
        // Runs for skipped arrays too, because the bar was given the number of all chosen entries.
        bar.advance(0);
    }
    std::vector<std::int32_t> skipped_numbers;
    for (const auto& entry : skipped_of(chosen)) skipped_numbers.push_back(entry.qel_number);
    writer.write_skipped(skipped_numbers);
    writer.close();
    bar.finish();
}

void report_skipped(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return;
    std::string line =
        "qel: not exported, the runner hands out integer, real and double arrays only:";
    // The first name follows a space, later ones a comma: names X and Y append " X, Y".
    for (std::size_t i = 0; i < skipped.size(); ++i) line += (i == 0 ? " " : ", ") + skipped[i];
    std::fprintf(stderr, "%s\n", line.c_str());
}

// netcdf for OUT.nc unless another layout is asked for.
bool netcdf_layout(const ExportOptions& options) {
    // An explicit layout wins over the suffix. Otherwise the suffix is compared with case: run.nc
    // gives netcdf, while run.NC and run.h5 give groups.
    if (!options.layout.empty()) return options.layout == "netcdf";
    const std::string suffix = std::filesystem::path(options.output).extension().string();
    return suffix == ".nc";
}

}  // namespace

int run_export(const CommonOptions& common, const ExportOptions& options) {
    for (const auto& name : options.arrays) check_array_name(name);
    const bool netcdf = netcdf_layout(options);
    if (!netcdf && options.deflate != 0)
        throw InspectorError("--deflate applies to --layout netcdf only");
    check_deflate_available(options.deflate);
    ResultFile result(common, options.file);
    auto& file = result.file();
    const FileFacts facts = read_facts(file, options.file);
    std::vector<ArrayEntry> chosen;
    std::vector<std::string> skipped_names;
    if (netcdf) {
        // This branch leaves `chosen` empty; the names themselves go on to the netCDF writer in
        // the request.
        check_names_on_file(file, options.arrays);
    } else {
        const Catalogue catalogue = read_catalogue(file);
        chosen =
            options.arrays.empty() ? catalogue.entries : entries_named(catalogue, options.arrays);
    }

    PendingFile pending(options.output, options.file);
    try {
        if (netcdf) {
            const NetcdfExport request{options.arrays, options.deflate, options.quiet};
            skipped_names = write_netcdf_export(file, facts, request, pending.temporary());
        } else {
            write_export(file, chosen, facts, pending.temporary(), options.quiet);
        }
    } catch (const InspectorError& e) {
        throw InspectorError(options.output + ": " + e.what());
    }
    // The order counts: a failing close or an interrupt throws before the commit, and the old
    // target stays.
    result.close();
    stop_if_interrupted();
    pending.commit();
    // At most one of the two calls prints: `chosen` is empty for netcdf, `skipped_names` for
    // groups, and an empty list returns at once.
    report_skipped(skipped_of(chosen));
    report_skipped(skipped_names);
    return 0;
}

}  // namespace k7m::inspector
