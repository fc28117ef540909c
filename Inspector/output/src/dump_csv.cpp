/*
 * Writes an array as CSV: the heading, then rows whose index is appended without padding, so no
 * blanks enter the field.
 */
#include <string>

#include "numbered_rows.hpp"
#include "output/dump_formats.hpp"

namespace k7m::inspector {

void write_csv(std::ostream& out, const ArrayView& array) {
    TextSink sink(out);
    sink.buffer() += "index,value\n";
    write_numbered_rows(sink, array, ',', [](std::string& text, std::size_t index) {
        text += std::to_string(index);
    });
}

}  // namespace k7m::inspector
