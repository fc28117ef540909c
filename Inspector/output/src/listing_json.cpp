/*
 * Writes the catalogue as a JSON object whose "arrays" list has one entry per line. Entries
 * collect in a TextSink and leave it in pieces, so a long listing is not held in full.
 */
#include "output/escaped_text.hpp"
#include "output/json_versions.hpp"
#include "output/listing_output.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

void print_listing_json(std::ostream& out, const std::vector<ArrayEntry>& entries, bool long_form) {
    TextSink sink(out);
    auto& text = sink.buffer();
    // An object, not the bare list, so that it can say its version.
    text += "{" + format_version_key(kListFormatVersion) + ",\"arrays\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArrayEntry& e = entries[i];
        // The line break comes before an entry, so the comma ends the line above and none follows
        // the last entry.
        text += i == 0 ? "\n" : ",\n";
        text += "{\"qel_number\":" + std::to_string(e.qel_number) + ",\"name\":";
        if (e.name) {
            append_json_string(text, e.name->name);
            text += ",\"index\":" + std::to_string(e.name->index);
        } else {
            text += "null,\"index\":null";
        }
        if (long_form)
            text += ",\"type\":" + std::to_string(k7m::type_code(e.info.type)) +
                    ",\"count\":" + std::to_string(e.info.count) +
                    ",\"bytes\":" + std::to_string(e.bytes());
        text += '}';
        sink.maybe_flush();
    }
    // An empty list closes on the same line, as "[]}".
    text += entries.empty() ? "]}\n" : "\n]}\n";
    // Writes what is still below the sink's piece size, and throws if the stream has failed.
    sink.flush();
}

}  // namespace k7m::inspector
