/*
 * Writes the arrays of a result file as rows of netCDF variables. The layout is narrowed to the
 * requested names, the writer defines all its variables from it, and then the arrays are pulled
 * and written one at a time, so that only one is held here at once. Unknown names are simply
 * absent from the narrowed layout; check_names_on_file is what rejects them.
 */
#include "export/netcdf_export.hpp"

#include <algorithm>
#include <k7m/variables.hpp>

#include "export/netcdf_writer.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "output/progress_bar.hpp"
#include "output/standard_streams.hpp"

namespace k7m::inspector {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The layout narrowed to the variables and skipped arrays of `names`.
k7m::VariableLayout narrowed(k7m::VariableLayout layout, const std::vector<std::string>& names) {
    // No names means no restriction; without this return the filters below would remove
    // everything.
    if (names.empty()) return layout;
    std::erase_if(layout.variables, [&](const auto& v) { return !contains(names, v.array_name); });
    std::erase_if(layout.skipped, [&](const auto& s) { return !contains(names, s.array_name); });
    return layout;
}

}  // namespace

void check_names_on_file(k7m::File& file, const std::vector<std::string>& names) {
    const auto& present = file.array_names();
    for (const auto& name : names)
        if (!contains(present, name))
            throw InspectorError("no array named " + name + " on the file");
}

std::vector<std::string> write_netcdf_export(k7m::File& file, const FileFacts& facts,
                                             const NetcdfExport& request,
                                             const std::filesystem::path& path) {
    const k7m::VariableLayout layout = narrowed(k7m::variable_layout(file), request.names);
    // The bar needs its totals before the first pull: a variable of 3 QEL numbers with 100 doubles
    // each adds 3 rows and 2400 bytes.
    std::size_t rows = 0;
    std::uint64_t bytes = 0;
    for (const auto& v : layout.variables) {
        rows += v.qel_numbers.size();
        bytes += v.qel_numbers.size() * v.count * k7m::element_size(v.type);
    }
    NetcdfWriter writer(path, layout, request.deflate_level);
    writer.write_facts(facts, layout.skipped_texts());
    ProgressBar bar(stderr, !request.quiet && is_terminal(stderr), rows, bytes);
    for (std::size_t i = 0; i < layout.variables.size(); ++i) {
        const auto& numbers = layout.variables[i].qel_numbers;
        // The row is the position in qel_numbers, so row 2 holds the array of the third number.
        for (std::size_t row = 0; row < numbers.size(); ++row) {
            stop_if_interrupted();
            const k7m::Array array = file.array(numbers[row]);
            writer.write_row(i, row, array, [&](std::uint64_t slice) { bar.add_bytes(slice); });
            // The row's bytes were already added slice by slice, so none are added here.
            bar.advance(0);
        }
    }
    // Closing can still fail and throw, so the bar is finished only afterwards.
    writer.close();
    bar.finish();
    return layout.skipped_texts();
}

}  // namespace k7m::inspector
