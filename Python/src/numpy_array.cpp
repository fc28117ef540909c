#include "numpy_array.hpp"

#include <stdexcept>
#include <string>

namespace k7m::python {

namespace py = pybind11;

py::dtype dtype_of(std::int32_t type) {
    switch (type) {
        case 1:
            return py::dtype::of<std::int32_t>();
        case 2:
            return py::dtype::of<float>();
        case 3:
            return py::dtype::of<double>();
        default:
            throw std::invalid_argument("no numpy type for type code " + std::to_string(type));
    }
}

py::array numpy_view(std::shared_ptr<SegmentView> view) {
    const auto dtype = dtype_of(view->type());
    const auto size = static_cast<py::ssize_t>(dtype.itemsize());
    const auto* data = view->bytes().data();
    const py::ssize_t count = view->count();
    py::object owner = py::cast(std::move(view));
    py::array array(dtype, {count}, {size}, data, owner);
    // The mapping is read-only: a write would fault, so numpy must refuse it.
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

}  // namespace k7m::python
