#include "model/interrupt.hpp"
#include "output/dump_formats.hpp"
#include "output/number_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

void write_csv(std::ostream& out, const ArrayView& array) {
    TextSink sink(out);
    auto& text = sink.buffer();
    text += "index,value\n";
    std::size_t index = array.first;
    for_each_value(
        array,
        [&](auto value) {
            text += std::to_string(index++);
            text += ',';
            append_number(text, value);
            text += '\n';
            sink.maybe_flush();
        },
        stop_if_interrupted);
    sink.flush();
}

}  // namespace k7m::inspector
