// The extension module k7m._k7m: the client library's File bound for the
// pure-Python package, which gives it its public shape. Every call that
// reads or waits releases the interpreter lock, so that threads read files
// at once; an interrupt (Ctrl-C) ends a wait for a runner within a fraction
// of a second.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <k7m/file.hpp>
#include <k7m/installation.hpp>
#include <k7m/references.hpp>
#include <k7m/variables.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#ifdef __GLIBCXX__
#include <cxxabi.h>
#endif

#include "numpy_array.hpp"

namespace py = pybind11;

namespace {

// The thread state this thread gave up in without_gil while its work runs,
// or null: an interrupt check takes the lock back with this very state.
thread_local PyThreadState* g_released = nullptr;

// Notes the released state for the work's duration, however it ends (a
// signal handler run by a check may nest another release); touches no
// interpreter.
class ReleasedState {
  public:
    explicit ReleasedState(PyThreadState* state) : before_(std::exchange(g_released, state)) {}
    ~ReleasedState() { g_released = before_; }
    ReleasedState(const ReleasedState&) = delete;
    ReleasedState& operator=(const ReleasedState&) = delete;

  private:
    PyThreadState* before_;
};

// Runs `work` with the interpreter's lock released. The lock is taken back
// in plain code, not in a destructor: at interpreter exit a daemon thread
// that takes it back is ended by unwinding its stack, which cannot pass a
// destructor (the process would abort).
template <class Work>
auto without_gil(Work&& work) {
    PyThreadState* state = PyEval_SaveThread();
    try {
        const ReleasedState released(state);
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            PyEval_RestoreThread(state);
        } else {
            auto result = work();
            PyEval_RestoreThread(state);
            return result;
        }
#ifdef __GLIBCXX__
    } catch (abi::__forced_unwind&) {
        throw;  // this thread is being ended with the interpreter: no lock to take back
#endif
    } catch (...) {
        PyEval_RestoreThread(state);
        throw;
    }
}

// The interrupt check of every wait: a signal that Python's handler turns
// into an exception (KeyboardInterrupt) ends the wait with it. Inside
// without_gil the lock is taken back with the thread's own state, never a
// new one: once the interpreter has gone (a daemon thread still waiting at
// exit), a new state would be made in freed memory, while taking back the
// thread's own ends the thread as without_gil's return does.
void check_signals() {
    PyThreadState* const state = g_released;
    if (state == nullptr) {
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        return;
    }
    PyEval_RestoreThread(state);
    if (PyErr_CheckSignals() != 0) {
        py::error_already_set raised;  // fetched while the lock is held
        PyEval_SaveThread();
        throw raised;  // NOLINT(misc-throw-by-value-catch-by-reference): fetched above
    }
    PyEval_SaveThread();
}

// Raises the exception class `name` of k7m._errors, the package's own family.
void raise_package_error(const char* name, py::tuple arguments) {
    const py::object type = py::module_::import("k7m._errors").attr(name);
    PyErr_SetObject(type.ptr(), arguments.ptr());
}

void translate(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const k7m::NotQelError& e) {
        raise_package_error("NotQelError", py::make_tuple(e.what(), e.library_lines()));
    } catch (const k7m::FileOpenError& e) {
        // An OSError with errno and text where the system gave a reason.
        if (e.error_number() != 0)
            raise_package_error("FileOpenError", py::make_tuple(e.error_number(), e.what()));
        else
            raise_package_error("FileOpenError", py::make_tuple(e.what()));
    } catch (const k7m::UnreadableArrayError& e) {
        raise_package_error("UnreadableArrayError",
                            py::make_tuple(e.what(), e.qel_number(), e.type_code(), e.count()));
    } catch (const k7m::NoSuchArrayError& e) {
        PyErr_SetString(PyExc_KeyError, e.what());
    } catch (const k7m::RangeError& e) {
        PyErr_SetString(PyExc_IndexError, e.what());
    } catch (const k7m::RunnerError& e) {
        raise_package_error("RunnerError", py::make_tuple(e.what()));
    } catch (const k7m::LibraryError& e) {
        raise_package_error("LibraryError", py::make_tuple(e.what()));
    } catch (const k7m::ProtocolError& e) {
        raise_package_error("ProtocolError", py::make_tuple(e.what()));
    } catch (const k7m::ResourceError& e) {
        raise_package_error("ResourceError", py::make_tuple(e.what()));
    } catch (const k7m::Error& e) {
        raise_package_error("Error", py::make_tuple(e.what()));
    }
}

std::chrono::milliseconds timeout_of(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw std::invalid_argument("the timeout must be a number of seconds in (0, 86400]");
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

constexpr const char* kInProcess = "in_process";
constexpr const char* kRunner = "runner";

k7m::Transport transport_of(const std::string& name) {
    if (name == kInProcess) return k7m::Transport::in_process;
    if (name == kRunner) return k7m::Transport::runner;
    throw std::invalid_argument("a transport is \"in_process\" or \"runner\"");
}

const char* transport_name(k7m::Transport transport) {
    return transport == k7m::Transport::runner ? kRunner : kInProcess;
}

k7m::Options options_of(const std::string& transport, std::optional<std::string> runner,
                        std::optional<std::string> library, double timeout) {
    k7m::Options options;
    options.transport = transport_of(transport);
    if (runner) options.runner = *runner;
    if (library) options.library = *library;
    options.timeout = timeout_of(timeout);
    options.check_interrupt = check_signals;
    return options;
}

std::unique_ptr<k7m::File> open_file(const std::string& path, const std::string& transport,
                                     std::optional<std::string> runner,
                                     std::optional<std::string> library, double timeout, bool reuse,
                                     bool map_file) {
    auto options = options_of(transport, std::move(runner), std::move(library), timeout);
    options.reuse_runner = reuse;
    options.map_file = map_file;
    return without_gil([&] { return std::make_unique<k7m::File>(path, std::move(options)); });
}

// The element types reach Python as numpy dtypes (numpy_array.hpp), so that
// the package keeps no table of type codes of its own.

// (dtype, count) of one array, or None.
py::object info_of(k7m::File& f, std::int32_t number) {
    const auto info = without_gil([&] { return f.info(number); });
    if (!info) return py::none();
    return py::make_tuple(k7m::python::described_dtype(info->type), info->count);
}

// The layout as plain values: (steps, [(name, array name, dimensions, QEL
// numbers, dtype, count, type code)], skipped).
py::tuple layout_of(k7m::File& f) {
    const auto layout = without_gil([&] { return k7m::variable_layout(f); });
    py::list variables;
    for (const auto& v : layout.variables)
        variables.append(py::make_tuple(v.name, v.array_name, v.dimensions, v.qel_numbers,
                                        k7m::python::described_dtype(v.type), v.count,
                                        k7m::type_code(v.type)));
    return py::make_tuple(layout.steps, variables, layout.skipped_texts());
}

// The directory as three columns: QEL numbers, type codes, counts.
py::tuple directory_of(k7m::File& f) {
    const auto entries = without_gil([&] { return f.directory(); });
    const auto n = static_cast<py::ssize_t>(entries.size());
    py::array_t<std::int32_t> numbers(n), types(n);
    py::array_t<std::int64_t> counts(n);
    auto number = numbers.mutable_unchecked<1>();
    auto type = types.mutable_unchecked<1>();
    auto count = counts.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i)];
        number(i) = e.qel_number;
        type(i) = k7m::type_code(e.info.type);
        count(i) = static_cast<std::int64_t>(e.info.count);
    }
    return py::make_tuple(numbers, types, counts);
}

// The JSON text of the reference set of `paths` (<k7m/references.hpp>),
// read in this process.
std::string references_of(const std::vector<std::string>& paths, const std::string& target_url,
                          std::optional<std::string> library) {
    k7m::Options options;
    options.transport = k7m::Transport::in_process;
    if (library) options.library = *library;
    options.check_interrupt = check_signals;
    const std::vector<std::filesystem::path> files(paths.begin(), paths.end());
    return without_gil([&] { return k7m::make_references(files, target_url, options).json; });
}

// A method that waits for the runner, with the lock released meanwhile.
template <class Result, class... Arguments>
auto waiting(Result (k7m::File::*method)(Arguments...)) {
    return [method](k7m::File& f, Arguments... arguments) {
        return without_gil([&] { return (f.*method)(arguments...); });
    };
}

}  // namespace

PYBIND11_MODULE(_k7m, m) {
    m.doc() = "The k7m client library's File under the k7m package.";
    py::register_exception_translator(translate);

    m.attr("version") = std::string(k7m::version());
    m.attr("RUNNER_VARIABLE") = k7m::kRunnerVariable;
    m.attr("STEP_DIMENSION") = k7m::kStepDimension;
    m.attr("ATTRIBUTE_SOURCE_FILE") = k7m::attribute::kSourceFile;
    m.attr("ATTRIBUTE_PROGRAM") = k7m::attribute::kProgram;
    m.attr("ATTRIBUTE_TIME_STAMP") = k7m::attribute::kTimeStamp;
    m.attr("ATTRIBUTE_HIGHEST_QEL_NUMBER") = k7m::attribute::kHighestQelNumber;
    m.attr("ATTRIBUTE_HEADER") = k7m::attribute::kHeader;
    m.attr("ATTRIBUTE_GEOMETRY_NAMES") = k7m::attribute::kGeometryNames;
    m.attr("ATTRIBUTE_RESULT_NAMES") = k7m::attribute::kResultNames;
    m.attr("ATTRIBUTE_SKIPPED_ARRAYS") = k7m::attribute::kSkippedArrays;
    m.attr("ATTRIBUTE_QEL_NUMBERS") = k7m::attribute::kQelNumbers;
    m.attr("ATTRIBUTE_QEL_NUMBER") = k7m::attribute::kQelNumber;
    m.attr("ATTRIBUTE_TYPE_CODE") = k7m::attribute::kTypeCode;
    m.attr("ATTRIBUTE_ARRAY_NAME") = k7m::attribute::kArrayName;
    m.def(
        "library_for_runner",
        [](const std::string& runner) { return k7m::library_for_runner(runner).string(); },
        py::arg("runner"),
        "The result library that the runner program links: beside it, or in the library\n"
        "folder of its install prefix; the path every client passes to the runner.");

    m.def(
        "dtype_of",
        [](std::int32_t code) {
            const auto type = k7m::element_type(code);
            if (!type) throw py::value_error("not an element type code: " + std::to_string(code));
            return k7m::python::described_dtype(*type);
        },
        py::arg("code"), "The numpy dtype of an element type code (1 to 5).");
    m.def(
        "default_transport", [] { return transport_name(k7m::default_transport()); },
        "\"runner\" when $K7M_ISOLATE is \"1\", else \"in_process\".");
    m.def(
        "default_library", [] { return k7m::default_library().string(); },
        "The result library an in-process file loads when none is named.");

    m.def("references", &references_of, py::arg("paths"), py::arg("target_url"), py::arg("library"),
          "The JSON text of the reference set of the files `paths`, read in this process.");
    m.def(
        "end_idle_runners", [] { return without_gil([] { return k7m::end_idle_runners(); }); },
        "Ends the runners that closed files handed back for reuse; returns how many.");

    py::class_<k7m::File>(m, "File", "A QEL result file, read in this process or by a runner.")
        .def(py::init(&open_file), py::arg("path"), py::arg("transport"), py::arg("runner"),
             py::arg("library"), py::arg("timeout"), py::arg("reuse"), py::arg("map_file"))
        .def("program", waiting(&k7m::File::program))
        .def("time_stamp", waiting(&k7m::File::time_stamp))
        .def("highest_qel_number", waiting(&k7m::File::highest_qel_number))
        .def("header", waiting(&k7m::File::header))
        .def("geometry_names", waiting(&k7m::File::geometry_names))
        .def("result_names", waiting(&k7m::File::result_names))
        .def("array_names", waiting(&k7m::File::array_names))
        .def("qel_numbers", waiting(&k7m::File::qel_numbers), py::arg("name"))
        .def("all_qel_numbers",
             [](k7m::File& f) {
                 py::list all;
                 for (auto& named : without_gil([&] { return f.all_qel_numbers(); }))
                     all.append(py::make_tuple(named.name, named.qel_numbers));
                 return all;
             })
        .def("info", &info_of, py::arg("number"))
        .def("variable_layout", &layout_of)
        .def("directory", &directory_of)
        .def(
            "arrays",
            [](k7m::File& f, const std::vector<std::int32_t>& numbers) {
                py::list views;
                for (auto& a : without_gil([&] { return f.arrays(numbers); }))
                    views.append(k7m::python::numpy_view(std::move(a)));
                return views;
            },
            py::arg("numbers"))
        .def(
            "ranges",
            [](k7m::File& f,
               const std::vector<std::tuple<std::int32_t, std::size_t, std::size_t>>& triples) {
                std::vector<k7m::ArrayRange> ranges;
                ranges.reserve(triples.size());
                for (const auto& [number, first, count] : triples)
                    ranges.push_back({number, first, count});
                py::list views;
                for (auto& a : without_gil([&] { return f.arrays(ranges); }))
                    views.append(k7m::python::numpy_view(std::move(a)));
                return views;
            },
            py::arg("ranges"))
        .def(
            "stack",
            [](k7m::File& f, const std::vector<std::int32_t>& numbers) {
                return k7m::python::stacked_view(without_gil([&] { return f.arrays(numbers); }));
            },
            py::arg("numbers"))
        .def(
            "array",
            [](k7m::File& f, std::int32_t number) {
                return k7m::python::numpy_view(without_gil([&] { return f.array(number); }));
            },
            py::arg("number"))
        .def(
            "step",
            [](k7m::File& f, const std::string& name, std::size_t step) {
                return k7m::python::numpy_view(without_gil([&] { return f.array(name, step); }));
            },
            py::arg("name"), py::arg("step"))
        .def_property_readonly(
            "library_lines",
            [](const k7m::File& f) { return without_gil([&] { return f.library_lines(); }); })
        .def("damage",
             [](k7m::File& f) {
                 const auto found = without_gil([&] { return f.damage(); });
                 return py::make_tuple(found.beyond_end, found.refused_reads);
             })
        .def_property_readonly("runner_pid", &k7m::File::runner_pid)
        .def_property_readonly("transport",
                               [](const k7m::File& f) { return transport_name(f.transport()); })
        .def_property_readonly("closed", &k7m::File::closed)
        .def("close", [](k7m::File& f) { return without_gil([&] { return f.close(); }); });
}
