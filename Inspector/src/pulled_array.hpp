// One array of the catalogue pulled from the runner for `dump` and `export`:
// its view over the runner's segment, valid while the PulledArray lives.
#pragma once

#include <optional>

#include "array_view.hpp"
#include "catalogue.hpp"
#include "mapped_array.hpp"
#include "opened_file.hpp"

namespace k7m::inspector {

class PulledArray {
  public:
    // Pulls `entry` (of an element type the runner hands out) by its QEL
    // number; an empty array is not pulled (the runner answers such a pull
    // "0"). Throws InspectorError when the runner cannot read an array the
    // catalogue lists.
    PulledArray(OpenedFile& file, const ArrayEntry& entry);
    PulledArray(const PulledArray&) = delete;
    PulledArray& operator=(const PulledArray&) = delete;

    // Type and count as the runner handed them out; bytes empty for an
    // empty array.
    const ArrayView& view() const { return view_; }

  private:
    std::optional<client::MappedArray> mapping_;  // none for an empty array
    ArrayView view_;
};

}  // namespace k7m::inspector
