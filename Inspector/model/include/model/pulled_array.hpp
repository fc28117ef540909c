// One array of the catalogue (or a range of its elements) pulled for `dump`
// and `export`: its view, valid while the PulledArray lives.
#pragma once

#include <k7m/file.hpp>
#include <optional>

#include "model/array_view.hpp"
#include "model/catalogue.hpp"
#include "model/index_range.hpp"

namespace k7m::inspector {

class PulledArray {
  public:
    // Pulls `entry` (of an element type the runner hands out) by its QEL
    // number, or only the elements of `range`. Throws k7m::Error when the
    // runner cannot deliver it.
    PulledArray(k7m::File& file, const ArrayEntry& entry,
                const std::optional<IndexRange>& range = std::nullopt);
    PulledArray(const PulledArray&) = delete;
    PulledArray& operator=(const PulledArray&) = delete;

    const ArrayView& view() const { return view_; }

  private:
    k7m::Array array_;
    ArrayView view_;
};

}  // namespace k7m::inspector
