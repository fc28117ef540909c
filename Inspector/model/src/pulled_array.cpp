/*
 * Reads an array, whole or just the given range, and keeps it beside a view built from it; array_
 * must therefore be initialised before view_.
 */
#include "model/pulled_array.hpp"

namespace k7m::inspector {

PulledArray::PulledArray(k7m::File& file, const ArrayEntry& entry,
                         const std::optional<IndexRange>& range)
    : array_(range ? file.array(entry.qel_number, range->first, range->count())
                   : file.array(entry.qel_number)),
      view_{entry.qel_number, entry.name,     array_.type(),
            array_.size(),    array_.bytes(), array_.first()} {}

}  // namespace k7m::inspector
