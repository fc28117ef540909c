/*
 * Wraps arrays from the k7m library as read-only numpy arrays, without copying the values where
 * their layout allows it. A single array becomes a one-dimensional view, and a list of equal
 * arrays becomes a two-dimensional one. Each in-place view has a capsule as its base object, which
 * holds the moved-in arrays on the heap and deletes them when numpy drops its last reference. Both
 * paths take their element type from the same mapping, which throws for a type without a numpy
 * equivalent.
 */
#include "numpy_array.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace k7m::python {

namespace py = pybind11;

py::dtype dtype_of(k7m::ElementType type) {
    return k7m::with_value_type(
        type, [](auto sample) { return py::dtype::of<decltype(sample)>(); },
        [&]() -> py::dtype {
            throw std::invalid_argument("no numpy type for " + std::string(k7m::type_name(type)) +
                                        " elements");
        });
}

py::dtype described_dtype(k7m::ElementType type) {
    if (k7m::is_delivered(type)) return dtype_of(type);
    const char kind = type == k7m::ElementType::character ? 'S' : 'V';
    return py::dtype(kind + std::to_string(k7m::element_size(type)));
}

py::array numpy_view(k7m::Array array) {
    const auto dtype = dtype_of(array.type());
    const auto count = static_cast<py::ssize_t>(array.size());
    py::array view;
    if (count == 0) {
        // Shape and strides spelled as containers: a braced {0} alone would
        // pick the constructor that takes a handle to borrow.
        view = py::array(dtype, py::array::ShapeContainer{py::ssize_t{0}},
                         py::array::StridesContainer{static_cast<py::ssize_t>(dtype.itemsize())});
    } else {
        // Read the address before the move below, which leaves `array` without its contents.
        const void* data = array.bytes().data();
        py::capsule owner(new k7m::Array(std::move(array)),
                          [](void* held) { delete static_cast<k7m::Array*>(held); });
        // With a base object given, pybind11 refers to `data` instead of copying it.
        view = py::array(dtype, {count}, {static_cast<py::ssize_t>(dtype.itemsize())}, data, owner);
    }
    // The mapping is read-only: a write would fault, so numpy must refuse it.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

namespace {

// The distance between consecutive rows when every row starts that far after
// the one before; 0 otherwise.
py::ssize_t even_stride(const std::vector<k7m::Array>& rows) {
    // Needs at least one row, since front() of an empty vector is undefined. A single row counts
    // as evenly spaced by its own length.
    if (rows.size() < 2) return static_cast<py::ssize_t>(rows.front().bytes().size());
    const auto start = [&](std::size_t i) { return rows[i].bytes().data(); };
    const auto stride = start(1) - start(0);
    // Overlapping or descending rows are refused here. Rows of 24 bytes starting at 0, 64 and 128
    // give 64; starting at 0, 64 and 96 they give 0.
    if (stride < static_cast<std::ptrdiff_t>(rows.front().bytes().size())) return 0;
    for (std::size_t i = 2; i < rows.size(); ++i)
        if (start(i) - start(i - 1) != stride) return 0;
    return static_cast<py::ssize_t>(stride);
}

void check_alike(const std::vector<k7m::Array>& rows) {
    for (const auto& row : rows)
        if (row.type() != rows.front().type() || row.size() != rows.front().size())
            throw std::invalid_argument("the arrays differ in element type or count (" +
                                        std::string(k7m::type_name(rows.front().type())) + " × " +
                                        std::to_string(rows.front().size()) + " and " +
                                        std::string(k7m::type_name(row.type())) + " × " +
                                        std::to_string(row.size()) + "): they do not stack");
}

}  // namespace

py::array stacked_view(std::vector<k7m::Array> rows) {
    if (rows.empty()) {
        py::array none(py::dtype::of<double>(),
                       py::array::ShapeContainer{py::ssize_t{0}, py::ssize_t{0}});
        none.attr("setflags")(py::arg("write") = false);
        return none;
    }
    // Must come first: the shape, stride and copy below take the first row's type and size for all
    // rows.
    check_alike(rows);
    const auto dtype = dtype_of(rows.front().type());
    const auto n = static_cast<py::ssize_t>(rows.size());
    const auto count = static_cast<py::ssize_t>(rows.front().size());
    // Rows without elements skip the stride test and take the copying branch, which then copies
    // nothing.
    const py::ssize_t stride = count == 0 ? 0 : even_stride(rows);
    py::array view;
    if (stride > 0) {
        const void* data = rows.front().bytes().data();
        // The whole vector moves into the capsule, so every row stays alive, not just the first.
        py::capsule owner(new std::vector<k7m::Array>(std::move(rows)),
                          [](void* held) { delete static_cast<std::vector<k7m::Array>*>(held); });
        view = py::array(dtype, {n, count}, {stride, static_cast<py::ssize_t>(dtype.itemsize())},
                         data, owner);
    } else {
        // Without a data pointer numpy allocates contiguous rows, so they can be filled back to
        // back.
        view = py::array(dtype, {n, count});
        auto* into = static_cast<std::byte*>(view.mutable_data());
        for (const auto& row : rows) {
            std::copy(row.bytes().begin(), row.bytes().end(), into);
            into += row.bytes().size();
        }
    }
    // Only now, because mutable_data() throws on an array that is not writeable.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

}  // namespace k7m::python
