// Delivered arrays as numpy arrays that read the runner's segment in place.
#pragma once

#include <pybind11/numpy.h>

#include <k7m/file.hpp>
#include <vector>

namespace k7m::python {

// The numpy element type of a delivered element type.
pybind11::dtype dtype_of(k7m::ElementType type);

// The numpy type that describes an element type in a directory or layout:
// that of its values where they are delivered, else raw bytes of the stored
// size ('V4' for complex, 'S1' for character elements).
pybind11::dtype described_dtype(k7m::ElementType type);

// A read-only one-dimensional numpy array over the array's values. Its base
// object owns the Array, so the mapping lives as long as the numpy array or
// any slice of it.
pybind11::array numpy_view(k7m::Array array);

// A read-only (rows × count) numpy array of `rows`, which must share one
// element type and count. Where they lie evenly spaced in one mapping (as a
// pull of many places them) it reads them in place; otherwise they are
// copied. Throws std::invalid_argument for rows that differ.
pybind11::array stacked_view(std::vector<k7m::Array> rows);

}  // namespace k7m::python
