/*
 * Pulls one array and sets up the view over its bytes.
 */
#include "model/pulled_array.hpp"

namespace k7m::inspector {

PulledArray::PulledArray(k7m::File& file, const ArrayEntry& entry)
    : array_(file.array(entry.qel_number)),
      view_{entry.qel_number, entry.name, array_.type(), array_.size(), array_.bytes()} {}

}  // namespace k7m::inspector
