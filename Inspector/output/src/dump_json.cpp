/*
 * Writes one array as a JSON object, its identity and type before its values. The text gathers in
 * a TextSink that is emptied in pieces, so a long array is not held as text in full.
 */
#include "model/interrupt.hpp"
#include "output/dump_formats.hpp"
#include "output/escaped_text.hpp"
#include "output/json_versions.hpp"
#include "output/number_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

void write_json(std::ostream& out, const ArrayView& array) {
    TextSink sink(out);
    auto& text = sink.buffer();
    text += "{" + format_version_key(kDumpFormatVersion) +
            ",\"qel_number\":" + std::to_string(array.qel_number) + ",\"name\":";
    // An array without a name still gets both keys, as null, so readers find the same keys either
    // way.
    if (array.name) {
        append_json_string(text, array.name->name);
        text += ",\"index\":" + std::to_string(array.name->index);
    } else {
        text += "null,\"index\":null";
    }
    text += ",\"type\":" + std::to_string(k7m::type_code(array.type)) +
            ",\"count\":" + std::to_string(array.count) +
            ",\"first\":" + std::to_string(array.first) + ",\"values\":[";
    bool first = true;
    for_each_value(
        array,
        [&](auto value) {
            if (!first) text += ',';
            first = false;
            // The integer overload of append_number takes no style, having no NaN or infinity to
            // write.
            if constexpr (std::is_same_v<decltype(value), std::int32_t>)
                append_number(text, value);
            else
                append_number(text, value, NonFinite::JsonString);
            // Flushing clears the buffer but keeps the string object, so the reference `text`
            // stays valid.
            sink.maybe_flush();
        },
        stop_if_interrupted);
    text += "]}\n";
    // TextSink does not flush on destruction; without this call the last piece would be lost.
    sink.flush();
}

}  // namespace k7m::inspector
