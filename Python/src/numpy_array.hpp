// Pulled arrays as numpy arrays that read the mapped segment in place.
#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>

#include "segment_view.hpp"

namespace k7m::python {

// The numpy element type of a pulled type code (1 int32, 2 float32, 3 float64).
pybind11::dtype dtype_of(std::int32_t type);

// A read-only one-dimensional array over the view's bytes. Its base object
// holds the view, so the mapping lives as long as the array or any slice of it.
pybind11::array numpy_view(std::shared_ptr<SegmentView> view);

}  // namespace k7m::python
