// One array of the catalogue pulled from the runner for `dump` and `export`:
// its view over the runner's segment, valid while the PulledArray lives.
#pragma once

#include <k7m/file.hpp>

#include "model/array_view.hpp"
#include "model/catalogue.hpp"

namespace k7m::inspector {

class PulledArray {
  public:
    // Pulls `entry` (of an element type the runner hands out) by its QEL
    // number. Throws k7m::Error when the runner cannot deliver it.
    PulledArray(k7m::File& file, const ArrayEntry& entry);
    PulledArray(const PulledArray&) = delete;
    PulledArray& operator=(const PulledArray&) = delete;

    const ArrayView& view() const { return view_; }

  private:
    k7m::Array array_;
    ArrayView view_;
};

}  // namespace k7m::inspector
