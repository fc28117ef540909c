// The extension module k7m._k7m: a runner session and the owner of a mapped
// array, bound for the pure-Python package, which gives them their public
// shape. Waits for the runner release the interpreter lock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include "client_error.hpp"
#include "installation.hpp"
#include "numpy_array.hpp"
#include "runner_session.hpp"

namespace py = pybind11;
namespace client = k7m::client;
using k7m::python::RunnerSession;
using k7m::python::SegmentView;

namespace {

// Raises the exception class `name` of k7m._errors, the package's own family.
void raise_package_error(const char* name, const char* message) {
    const py::object type = py::module_::import("k7m._errors").attr(name);
    PyErr_SetString(type.ptr(), message);
}

void translate(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const k7m::python::SessionClosed& e) {
        raise_package_error("ClosedFileError", e.what());
    } catch (const client::ProtocolError& e) {
        raise_package_error("ProtocolError", e.what());
    } catch (const client::ClientError& e) {
        // The runner could not be started, died or stopped answering.
        raise_package_error("RunnerError", e.what());
    }
}

std::chrono::milliseconds timeout_of(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw std::invalid_argument("the timeout must be a number of seconds in (0, 86400]");
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

py::object as_array(std::shared_ptr<SegmentView> view) {
    if (!view) return py::none();
    return k7m::python::numpy_view(std::move(view));
}

}  // namespace

PYBIND11_MODULE(_k7m, m) {
    m.doc() = "Runner sessions and zero-copy arrays under the k7m package.";
    py::register_exception_translator(translate);
    using release = py::call_guard<py::gil_scoped_release>;

    m.attr("version") = std::string(client::version());
    m.def(
        "library_for_runner",
        [](const std::string& runner) { return client::library_for_runner(runner).string(); },
        py::arg("runner"),
        "The result library that the runner program links: beside it, or in the library\n"
        "folder of its install prefix; the path every client passes to the runner.");

    py::class_<SegmentView, std::shared_ptr<SegmentView>>(
        m, "SegmentView",
        "Owner of the read-only mapping that pulled arrays view. Its shared-memory\n"
        "name is already removed; the memory is freed when the last array using it goes.")
        .def_property_readonly("segment", &SegmentView::segment,
                               "Name the runner gave the segment (no longer in the shared "
                               "directory).")
        .def_property_readonly("nbytes", [](const SegmentView& v) { return v.bytes().size(); })
        .def("__repr__", [](const SegmentView& v) {
            return "<k7m segment view " + v.segment() + ", " + std::to_string(v.bytes().size()) +
                   " bytes>";
        });

    py::class_<RunnerSession>(m, "RunnerSession",
                              "One runner process and the protocol spoken with it.")
        .def(py::init([](const std::string& runner, const std::string& library, double timeout) {
                 return std::make_unique<RunnerSession>(runner, library, timeout_of(timeout));
             }),
             py::arg("runner"), py::arg("library"), py::arg("timeout"), release())
        .def(
            "initialize",
            [](RunnerSession& s, const std::string& path) {
                client::InitializeReply reply;
                {
                    py::gil_scoped_release unlocked;
                    reply = s.initialize(path);
                }
                return py::make_tuple(reply.file_found, reply.base_name);
            },
            py::arg("path"))
        .def("call", &RunnerSession::call, py::arg("what"), release())
        .def("list", &RunnerSession::list, py::arg("command_line"), release())
        .def("qel_numbers", &RunnerSession::qel_numbers, py::arg("name"), release())
        .def(
            "pull_n",
            [](RunnerSession& s, std::int32_t number) {
                std::shared_ptr<SegmentView> view;
                {
                    py::gil_scoped_release unlocked;
                    view = s.pull_n(number);
                }
                return as_array(std::move(view));
            },
            py::arg("number"))
        .def(
            "pull",
            [](RunnerSession& s, std::int32_t index, const std::string& name) {
                std::shared_ptr<SegmentView> view;
                {
                    py::gil_scoped_release unlocked;
                    view = s.pull(index, name);
                }
                return as_array(std::move(view));
            },
            py::arg("index"), py::arg("name"))
        .def(
            "array_info",
            [](RunnerSession& s, std::int32_t number) -> py::object {
                std::optional<client::ArrayInfo> info;
                {
                    py::gil_scoped_release unlocked;
                    info = s.array_info(number);
                }
                if (!info) return py::none();
                return py::make_tuple(info->type, info->count);
            },
            py::arg("number"))
        .def_property_readonly("library_lines", &RunnerSession::library_lines)
        .def_property_readonly("runner_pid", &RunnerSession::runner_pid)
        .def_property_readonly("closed", &RunnerSession::closed)
        .def("close", &RunnerSession::close, release());
}
