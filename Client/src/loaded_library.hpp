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
//
// Between calls the library keeps the result file it last opened for a File
// (its opening sequence run, its closing sequence not yet), as a runner keeps
// its current file: a File that asks again finds it still open, unless
// another File's call opened another one since. The File lets it go when it
// closes, so that the library holds no file that no File holds.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "library_exports.hpp"
#include "result_file.hpp"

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

    // A number for a File's claims on the library's open file, never given twice.
    static std::uint64_t new_holder();

    // Runs `work(file, opened)` as call() does, with `file` the result file
    // `path` opened for `holder`: the one the library kept since the
    // holder's last call, or else (`opened` true) one it opens now, closing
    // the one it held. What `work` returns or throws comes back.
    template <class Work>
    auto call_on(std::uint64_t holder, const std::string& path, Work&& work,
                 std::vector<std::string>& printed) {
        return call(
            [&](const reading::LibraryExports& exports) {
                bool opened = false;
                reading::ResultFile& file = held_file(exports, holder, path, opened);
                return work(file, opened);
            },
            printed);
    }

    // Runs the closing sequence of the file the library keeps for `holder`,
    // if it still keeps it; its lines are dropped (a runner ending its file
    // reports none). Waits for the call under way, if any.
    void let_go(std::uint64_t holder);

    // Whether the library's output never passes the process's standard
    // output (its thread has one of its own); known after the first call.
    bool output_kept_apart() const;

    struct State;

  private:
    explicit LoadedLibrary(State& state) : state_(state) {}
    void run(const std::function<void(const reading::LibraryExports&)>& work,
             std::vector<std::string>& printed);
    // On the library's thread: the file held for `holder`, opened anew when needed.
    reading::ResultFile& held_file(const reading::LibraryExports& exports, std::uint64_t holder,
                                   const std::string& path, bool& opened);

    State& state_;  // lives as long as the process: the library is never unloaded
};

}  // namespace k7m::detail
