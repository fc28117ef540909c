#include "numpy_array.hpp"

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

py::array numpy_view(k7m::Array array) {
    const auto dtype = dtype_of(array.type());
    const auto count = static_cast<py::ssize_t>(array.size());
    py::array view;
    if (count == 0) {
        view = py::array(dtype, {py::ssize_t{0}});
    } else {
        const void* data = array.bytes().data();
        py::capsule owner(new k7m::Array(std::move(array)),
                          [](void* held) { delete static_cast<k7m::Array*>(held); });
        view = py::array(dtype, {count}, {static_cast<py::ssize_t>(dtype.itemsize())}, data, owner);
    }
    // The mapping is read-only: a write would fault, so numpy must refuse it.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

}  // namespace k7m::python
