/*
 * Writes the values of one array to standard output or to a file. The selector is parsed and the
 * destination checked before the result file is opened; then the array is located, its element
 * type checked, its values pulled and handed to the writer of the chosen format. Delivery is
 * separate from formatting: it takes any function that writes to a stream, and looks after the
 * temporary file and the error texts itself.
 */
#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>

#include "commands.hpp"
#include "dump_delivery.hpp"
#include "model/array_selector.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "model/pulled_array.hpp"
#include "output/dump_formats.hpp"
#include "output/pending_file.hpp"
#include "output/standard_streams.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

namespace {

// The QEL number and name of the array `selector` picks.
ArrayEntry locate(ResultFile& result, const ArraySelector& selector) {
    auto& file = result.file();
    ArrayEntry entry;
    if (selector.number) {
        entry.qel_number = *selector.number;
        entry.name = name_listing(file, entry.qel_number);
    } else {
        const auto& wanted = *selector.name;
        const auto numbers = file.qel_numbers(wanted.name);
        // Indices count from 0: a name with 3 QEL numbers accepts 0 to 2 and refuses 3. A name
        // with none refuses every index, so the access below stays in range.
        if (static_cast<std::size_t>(wanted.index) >= numbers.size())
            throw InspectorError(wanted.name + "[" + std::to_string(wanted.index) +
                                 "]: index out of range (" + wanted.name + " has " +
                                 std::to_string(numbers.size()) + " QEL numbers)");
        entry.qel_number = numbers[static_cast<std::size_t>(wanted.index)];
        entry.name = wanted;
    }
    const auto info = file.info(entry.qel_number);
    // A number the user typed is reported as such; a number found through a name is reported
    // together with that name by the next check.
    if (!info && selector.number)
        throw InspectorError("no array with QEL number " + std::to_string(entry.qel_number) +
                             " on " + result.path());
    if (!info)
        throw InspectorError(describe({entry.qel_number, entry.name}) + " is not on " +
                             result.path());
    entry.info = *info;
    return entry;
}

void write_format(std::ostream& out, const std::string& format, const ArrayView& array) {
    if (format == "csv")
        write_csv(out, array);
    else if (format == "json")
        write_json(out, array);
    else if (format == "npy")
        write_npy(out, array);
    else if (format == "text")
        write_text(out, array);
    else
        throw InspectorError("no output format " + format);
}

}  // namespace

// With an output path, `write` fills a temporary file that is committed at the very end, so an
// exception from `write` leaves the target as it was. Errors get the output path put in front,
// since the writers know only a stream.
void deliver_dump(const DumpOptions& options, const std::function<void(std::ostream&)>& write) {
    if (options.output.empty()) {
        // npy is binary, so the stream must be switched before the first byte goes out.
        if (options.format_name == "npy") write_bytes_unchanged(stdout);
        write(std::cout);
        finish_standard_output();
        return;
    }
    PendingFile pending(options.output, options.file);
    try {
        // Cleared so that a value left by an earlier call is not taken for the cause of a failure
        // to open or write.
        errno = 0;
        std::ofstream out(pending.temporary(), std::ios::binary | std::ios::trunc);
        if (!out) write_failed("there");
        write(out);
        // Closed by hand and tested afterwards, because the last buffered bytes may fail only now
        // and the destructor would not report it.
        out.close();
        if (!out) write_failed("there");
    } catch (const InspectorError& e) {
        throw InspectorError(options.output + ": " + e.what());
    }
    stop_if_interrupted();  // an interrupted dump replaces nothing
    pending.commit();
}

// Called before the result file is opened, so the refusal comes before any reading. With --output
// the terminal does not matter.
void check_npy_destination(const DumpOptions& options) {
    if (options.format_name == "npy" && options.output.empty() && is_terminal(stdout))
        throw InspectorError("npy is binary: give --output PATH or redirect standard output");
}

int run_dump(const CommonOptions& common, const DumpOptions& options) {
    if (!options.steps.empty()) return run_dump_steps(common, options);
    const ArraySelector selector = parse_selector(options.array);
    check_npy_destination(options);
    ResultFile result(common, options.file);
    const ArrayEntry entry = locate(result, selector);
    // Checked from the catalogue facts alone, before any value is pulled or any output is created.
    if (!k7m::is_delivered(entry.info.type))
        throw InspectorError(describe({entry.qel_number, entry.name}) + " holds " +
                             std::string(k7m::type_name(entry.info.type)) +
                             " elements, which the runner does not hand out");
    std::optional<IndexRange> range;
    // Can only be parsed once the array is located, as its element count is handed to the parser.
    // Without --range the optional stays empty and the whole array is pulled.
    if (!options.range.empty())
        range = parse_index_range(options.range, entry.info.count, "--range", "A:B", "elements");
    {
        const PulledArray pulled(result.file(), entry, range);
        stop_if_interrupted();
        deliver_dump(options, [&](std::ostream& out) {
            write_format(out, options.format_name, pulled.view());
        });
    }  // the mapping goes before the runner ends
    result.close();
    return 0;
}

}  // namespace k7m::inspector
