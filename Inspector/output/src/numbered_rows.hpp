// The rows of the text and CSV dumps: one line per value, its element index
// (as `put_index` writes it), a separator and the number.
#pragma once

#include <cstddef>
#include <string>

#include "model/array_view.hpp"
#include "model/interrupt.hpp"
#include "output/number_text.hpp"
#include "output/text_sink.hpp"

namespace k7m::inspector {

template <class PutIndex>
void write_numbered_rows(TextSink& sink, const ArrayView& array, char separator,
                         PutIndex&& put_index) {
    std::string& text = sink.buffer();
    std::size_t index = array.first;
    for_each_value(
        array,
        [&](auto value) {
            put_index(text, index++);
            text += separator;
            append_number(text, value);
            text += '\n';
            sink.maybe_flush();
        },
        stop_if_interrupted);
    sink.flush();
}

}  // namespace k7m::inspector
