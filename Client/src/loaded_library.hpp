// The result library loaded into this process for in-process Files: loaded
// by path once and never unloaded, its exports bound by name. The library
// keeps one file's state in module storage and is not re-entrant, so its
// calls run one at a time, all on one thread of the library's own (which
// keeps the library's standard output apart, library_output.hpp); a caller
// hands its work over and waits for it.
//
// One instance per loaded library: two paths of one file are one instance
// (the system loads a file once), two files are two instances with a thread
// each. A process forked from another gets instances of its own.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "library_exports.hpp"

namespace k7m::detail {

class LoadedLibrary {
  public:
    // The library at `path`, loaded on first use. Throws LibraryError when it
    // cannot be loaded or lacks an export.
    static LoadedLibrary& at(const std::filesystem::path& path);

    // Runs `work(exports)` on the library's thread, alone; the lines the
    // library printed on its standard output meanwhile are added to
    // `printed`. What `work` returns or throws comes back to the caller.
    template <class Work>
    auto call(Work&& work, std::vector<std::string>& printed) {
        using Result = std::invoke_result_t<Work&, const reading::LibraryExports&>;
        if constexpr (std::is_void_v<Result>) {
            run([&](const reading::LibraryExports& e) { work(e); }, printed);
        } else {
            std::optional<Result> result;
            run([&](const reading::LibraryExports& e) { result.emplace(work(e)); }, printed);
            return std::move(*result);
        }
    }

    // Whether the library's output never passes the process's standard
    // output (its thread has one of its own); known after the first call.
    bool output_kept_apart() const;

    struct State;

  private:
    explicit LoadedLibrary(State& state) : state_(state) {}
    void run(const std::function<void(const reading::LibraryExports&)>& work,
             std::vector<std::string>& printed);

    State& state_;  // lives as long as the process: the library is never unloaded
};

}  // namespace k7m::detail
