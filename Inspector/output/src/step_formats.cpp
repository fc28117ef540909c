/*
 * Writes an array's values over a range of load steps as npy, JSON, CSV or text; write_steps()
 * picks the writer by the format's name. The writers get their values from `pull(i)`, where i is a
 * position in `steps.qel_numbers`. CSV and text print a row per element with a column per step, so
 * they hold the arrays of all steps together. JSON and npy go step by step and hold one array at a
 * time.
 */
#include "output/step_formats.hpp"

#include <cerrno>
#include <type_traits>
#include <vector>

#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "output/dump_formats.hpp"
#include "output/escaped_text.hpp"
#include "output/json_versions.hpp"
#include "output/number_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

namespace {

std::vector<k7m::Array> pull_all(const LoadSteps& steps, const StepPull& pull) {
    std::vector<k7m::Array> arrays;
    for (std::size_t i = 0; i < steps.qel_numbers.size(); ++i) {
        stop_if_interrupted();
        arrays.push_back(pull(i));
    }
    return arrays;
}

// Calls `row(j, values)` per element index j, with the values of every
// step at j appended to a text by `append(text, array, j)`.
template <class Append>
void write_rows(TextSink& sink, const std::vector<k7m::Array>& arrays, std::size_t count,
                char separator, std::size_t width, Append&& append) {
    // Each array must have at least `count` elements, since `append` is given every j below it.
    auto& text = sink.buffer();
    for (std::size_t j = 0; j < count; ++j) {
        const std::string position = std::to_string(j);
        // The test keeps the unsigned subtraction from wrapping, and a width of 0 turns padding
        // off. With width 3, element 7 gets two blanks.
        text.append(width > position.size() ? width - position.size() : 0, ' ');
        text += position;
        for (const auto& array : arrays) {
            text += separator;
            append(text, array, j);
        }
        text += '\n';
        sink.maybe_flush();
        // Looks for an interrupt once per 4096 rows, first after row 4095.
        if (j % 4096 == 4095) stop_if_interrupted();
    }
}

void append_value(std::string& text, const k7m::Array& array, std::size_t j, NonFinite style) {
    k7m::with_value_type(
        array.type(),
        [&](auto sample) {
            using T = decltype(sample);
            // Integers have no NaN or infinity, so their overload takes no style.
            if constexpr (std::is_same_v<T, std::int32_t>)
                append_number(text, array.values<T>()[j]);
            else
                append_number(text, array.values<T>()[j], style);
        },
        [] {});
}

void write_columns(std::ostream& out, const LoadSteps& steps, const StepPull& pull, bool csv) {
    // Pulled before the sink exists, so a pull that throws leaves `out` untouched.
    const std::vector<k7m::Array> arrays = pull_all(steps, pull);
    TextSink sink(out);
    auto& text = sink.buffer();
    if (csv) {
        text += "index";
        for (std::size_t s = steps.range.first; s < steps.range.end; ++s)
            text += ",step_" + std::to_string(s);
    } else {
        // `range.end` is one past the last step: first 2 and end 5 print "2 to 4".
        text += "# " + printable(steps.name) + " load steps " + std::to_string(steps.range.first) +
                " to " + std::to_string(steps.range.end - 1) + ": " + std::to_string(steps.count) +
                " " + std::string(k7m::type_name(steps.type)) + " values each";
    }
    text += '\n';
    // Digits of the largest index: 1000 values end at 999, which gives 3. The test for 0 avoids an
    // index below zero.
    const std::size_t width =
        csv ? 0 : std::to_string(steps.count > 0 ? steps.count - 1 : 0).size();
    write_rows(sink, arrays, steps.count, csv ? ',' : ' ', width,
               [](std::string& t, const k7m::Array& a, std::size_t j) {
                   append_value(t, a, j, NonFinite::Bare);
               });
    sink.flush();
}

// Puts one inner list per step into "values". Unlike in write_columns(), text may have gone out
// before a later pull throws.
void write_steps_json(std::ostream& out, const LoadSteps& steps, const StepPull& pull) {
    TextSink sink(out);
    auto& text = sink.buffer();
    text += "{" + format_version_key(kDumpFormatVersion) + ",\"name\":";
    append_json_string(text, steps.name);
    text += ",\"steps\":[";
    for (std::size_t s = steps.range.first; s < steps.range.end; ++s)
        text += (s > steps.range.first ? "," : "") + std::to_string(s);
    text += "],\"qel_numbers\":[";
    for (std::size_t i = 0; i < steps.qel_numbers.size(); ++i)
        text += (i ? "," : "") + std::to_string(steps.qel_numbers[i]);
    text += "],\"type\":" + std::to_string(k7m::type_code(steps.type)) +
            ",\"count\":" + std::to_string(steps.count) + ",\"values\":[";
    for (std::size_t i = 0; i < steps.qel_numbers.size(); ++i) {
        stop_if_interrupted();
        const k7m::Array array = pull(i);
        text += i ? ",[" : "[";
        for (std::size_t j = 0; j < array.size(); ++j) {
            if (j) text += ',';
            // JSON has no literals for NaN and infinity, so they become strings.
            append_value(text, array, j, NonFinite::JsonString);
            sink.maybe_flush();
        }
        text += ']';
    }
    text += "]}\n";
    sink.flush();
}

void write_steps_npy(std::ostream& out, const LoadSteps& steps, const StepPull& pull) {
    // Steps are the first dimension, so writing the arrays one after another gives the row order
    // that the header announces. Three steps of 1000 values have shape (3,1000), and each pulled
    // array must match `steps.type` and `steps.count`.
    const std::string header = npy_header(steps.type, {steps.qel_numbers.size(), steps.count});
    errno = 0;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // A failed stream ends the loop, so no further arrays are pulled for output that is already
    // lost.
    for (std::size_t i = 0; i < steps.qel_numbers.size() && out; ++i) {
        stop_if_interrupted();
        const k7m::Array array = pull(i);
        out.write(reinterpret_cast<const char*>(array.bytes().data()),
                  static_cast<std::streamsize>(array.bytes().size()));
    }
    out.flush();
    if (!out) write_failed("the output");
}

}  // namespace

void write_steps(std::ostream& out, const std::string& format, const LoadSteps& steps,
                 const StepPull& pull) {
    if (format == "npy")
        write_steps_npy(out, steps, pull);
    else if (format == "json")
        write_steps_json(out, steps, pull);
    else if (format == "csv" || format == "text")
        write_columns(out, steps, pull, format == "csv");
    else
        throw InspectorError("no output format " + format);
}

}  // namespace k7m::inspector
