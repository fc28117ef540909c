// `dump NAME --steps` and `series`: every load step of a name at once.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "commands.hpp"
#include "dump_delivery.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "model/load_steps.hpp"
#include "output/escaped_text.hpp"
#include "output/json_versions.hpp"
#include "output/number_text.hpp"
#include "output/standard_streams.hpp"
#include "output/step_formats.hpp"
#include "output/text_sink.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

namespace {

enum class Reduction { max, min, absmax, mean };

// Matches exact, lower-case words and throws for any other, the empty word included, so no
// reduction is picked by default.
Reduction reduction_named(const std::string& name) {
    if (name == "min") return Reduction::min;
    if (name == "absmax") return Reduction::absmax;
    if (name == "mean") return Reduction::mean;
    if (name == "max") return Reduction::max;
    throw InspectorError("no reduction " + name);
}

// One value of an array's elements: max, min, absmax (largest magnitude) or
// mean. NaN when there are no elements or when one of them is NaN.
double reduce(const k7m::Array& array, Reduction how) {
    // Goes over the elements once, gathering lowest, highest and sum together, and picks the
    // answer at the end. For -5 and 3 that is low -5, high 3, sum -2: min -5, max 3, absmax 5,
    // mean -1.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    return k7m::with_value_type(
        array.type(),
        [&](auto sample) {
            const auto values = array.values<decltype(sample)>();
            if (values.empty()) return kNaN;
            constexpr double kInfinity = std::numeric_limits<double>::infinity();
            // The bounds start inverted, so the first element replaces both. The empty array has
            // already returned, so these starting values cannot pass for a result.
            double low = kInfinity, high = -kInfinity, sum = 0;
            for (const auto raw : values) {
                const double value = static_cast<double>(raw);
                // Needed because std::min and std::max keep their first argument when the second
                // is NaN: low and high would silently pass over it.
                if (std::isnan(value)) return kNaN;
                low = std::min(low, value);
                high = std::max(high, value);
                sum += value;
            }
            switch (how) {
                case Reduction::min:
                    return low;
                case Reduction::absmax:
                    // The largest magnitude lies at one of the two extremes, so no separate
                    // running value is needed.
                    return std::max(std::fabs(low), std::fabs(high));
                case Reduction::mean:
                    return sum / static_cast<double>(values.size());
                default:
                    return high;
            }
        },
        [&] { return kNaN; });
}

// Expects one value per entry of steps.qel_numbers, in the same order, since both are read with
// the same index.
void write_series(std::ostream& out, const SeriesOptions& options, const LoadSteps& steps,
                  const std::vector<double>& values) {
    TextSink sink(out);
    auto& text = sink.buffer();
    if (options.json) {
        text += "{" + format_version_key(kSeriesFormatVersion) + ",\"name\":";
        append_json_string(text, steps.name);
        // The reduction goes in unescaped: run_series has already put it through reduction_named,
        // which lets only four plain words pass. The name can hold anything and is escaped above.
        text += ",\"reduce\":\"" + options.reduce + "\",\"qel_numbers\":[";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? "," : "") + std::to_string(steps.qel_numbers[i]);
        text += "],\"values\":[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) text += ',';
            // JSON has no literal for NaN or infinity, so such values are written as strings.
            append_number(text, values[i], NonFinite::JsonString);
        }
        text += "]}\n";
    } else {
        text += "# " + options.reduce + " of " + printable(steps.name) + " per load step\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The first column is the position counted from 0, not the QEL number, which only the
            // JSON form gives.
            text += std::to_string(i) + ' ';
            append_number(text, values[i]);
            text += '\n';
        }
    }
    sink.flush();
}

}  // namespace

int run_dump_steps(const CommonOptions& common, const DumpOptions& options) {
    // Comes before the file is opened, so a destination that is refused costs no reading.
    check_npy_destination(options);
    ResultFile result(common, options.file);
    auto& file = result.file();
    const LoadSteps steps = load_steps(file, options.array, options.steps);
    // Steps are pulled from the file while the output is being written, so the file has to stay
    // open until delivery returns. A bad runner status is therefore reported after the output is
    // written.
    deliver_dump(options, [&](std::ostream& out) {
        write_steps(out, options.format_name, steps,
                    [&](std::size_t i) { return pull_step(file, steps, i); });
    });
    result.close();
    return 0;
}

int run_series(const CommonOptions& common, const SeriesOptions& options) {
    ResultFile result(common, options.file);
    auto& file = result.file();
    const LoadSteps steps = load_steps(file, options.name, "all");
    const Reduction how = reduction_named(options.reduce);
    std::vector<double> values;
    for (std::size_t i = 0; i < steps.qel_numbers.size(); ++i) {
        // Checked once per step, so a long series can be interrupted between two reads.
        stop_if_interrupted();
        // Only one double per step is kept; the array itself is dropped before the next is pulled.
        values.push_back(reduce(pull_step(file, steps, i), how));
    }
    // Closing comes before writing: a runner that ends badly throws here, and no series is
    // printed.
    result.close();
    write_series(std::cout, options, steps, values);
    finish_standard_output();
    return 0;
}

}  // namespace k7m::inspector
