#include <algorithm>

#include "model/interrupt.hpp"
#include "output/dump_formats.hpp"
#include "output/escaped_text.hpp"
#include "output/number_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

std::string describe(const ArrayView& array) {
    const std::string number = std::to_string(array.qel_number);
    if (!array.name) return "QEL number " + number + " (no name)";
    return printable(array.name->name) + "[" + std::to_string(array.name->index) +
           "] (QEL number " + number + ")";
}

void write_text(std::ostream& out, const ArrayView& array) {
    TextSink sink(out);
    auto& text = sink.buffer();
    text += "# " + describe(array) + ": " + std::to_string(array.count) + " " +
            std::string(k7m::type_name(array.type)) + " values" +
            (array.first > 0 ? " from element " + std::to_string(array.first) : "") + "\n";
    const std::size_t last = array.first + (array.count > 0 ? array.count - 1 : 0);
    const std::size_t width = std::to_string(last).size();
    std::size_t index = array.first;
    for_each_value(
        array,
        [&](auto value) {
            const std::string position = std::to_string(index++);
            text.append(width - position.size(), ' ');
            text += position;
            text += ' ';
            append_number(text, value);
            text += '\n';
            sink.maybe_flush();
        },
        stop_if_interrupted);
    sink.flush();
}

}  // namespace k7m::inspector
