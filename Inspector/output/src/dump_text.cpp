/*
 * Writes an array as lines of index and value under a "#" line that names it. The indices are
 * padded on the left to the width of the largest, so that the values start in one column.
 */
#include <algorithm>

#include "numbered_rows.hpp"
#include "output/dump_formats.hpp"
#include "output/escaped_text.hpp"

namespace k7m::inspector {

std::string describe(const ArrayView& array) {
    const std::string number = std::to_string(array.qel_number);
    if (!array.name) return "QEL number " + number + " (no name)";
    return printable(array.name->name) + "[" + std::to_string(array.name->index) +
           "] (QEL number " + number + ")";
}

void write_text(std::ostream& out, const ArrayView& array) {
    TextSink sink(out);
    sink.buffer() += "# " + describe(array) + ": " + std::to_string(array.count) + " " +
                     std::string(k7m::type_name(array.type)) + " values" +
                     (array.first > 0 ? " from element " + std::to_string(array.first) : "") + "\n";
    // The test for zero keeps count - 1 from wrapping round in an empty array.
    const std::size_t last = array.first + (array.count > 0 ? array.count - 1 : 0);
    const std::size_t width = std::to_string(last).size();
    write_numbered_rows(sink, array, ' ', [width](std::string& text, std::size_t index) {
        const std::string position = std::to_string(index);
        // For 10 values from element 95 the last index is 104 and the width 3, so 95 gets one
        // blank. An index above `last` could make this unsigned subtraction wrap.
        text.append(width - position.size(), ' ');
        text += position;
    });
}

}  // namespace k7m::inspector
