#include "loaded_library.hpp"

#include <atomic>
#include <boost/dll/shared_library.hpp>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "k7m/errors.hpp"
#include "library_output.hpp"
#include "runner_program.hpp"

namespace k7m::detail {

struct LoadedLibrary::State {
    boost::dll::shared_library library;
    reading::LibraryExports exports;
    std::mutex calls;  // the library's lock: one call at a time
    // The hand-over of one call to the library's thread.
    std::mutex hand_over;
    std::condition_variable wake;
    std::condition_variable finished;
    const std::function<void(const reading::LibraryExports&)>* work = nullptr;
    std::vector<std::string> printed;
    std::exception_ptr failure;
    bool done = false;
    std::atomic<bool> kept_apart = false;
    // The file the library keeps open between calls, touched on its thread
    // alone, and for which holder (0: none); the holder is read without the
    // lock by let_go, which needs it only to skip files it does not hold.
    std::unique_ptr<reading::ResultFile> held;
    std::atomic<std::uint64_t> holder = 0;

    explicit State(boost::dll::shared_library loaded) : library(std::move(loaded)) {
#define K7M_BIND_EXPORT(name) \
    exports.name = &library.get<std::remove_pointer_t<decltype(exports.name)>>(#name);
        K7M_READING_EXPORTS(K7M_BIND_EXPORT)
#undef K7M_BIND_EXPORT
        // The thread runs as long as the process: the library is never unloaded.
        std::thread([this] { serve(); }).detach();
    }

    void serve() {
        LibraryOutput output;
        kept_apart = output.thread_own();
        std::unique_lock lock(hand_over);
        for (;;) {
            wake.wait(lock, [this] { return work != nullptr; });
            output.begin();
            try {
                (*work)(exports);
            } catch (...) {
                failure = std::current_exception();
            }
            printed = output.end();
            work = nullptr;
            done = true;
            finished.notify_one();
        }
    }
};

namespace {

struct Loaded {
    ProcessId owner;
    LoadedLibrary* library;
};

}  // namespace

// Every library loaded, never destroyed: the libraries stay loaded, and their
// threads run, until the process ends.
struct Registry {
    std::mutex lock;
    std::map<std::string, Loaded> by_path;  // as asked for
    std::map<void*, Loaded> loaded;         // by the system's handle of the file
};

LoadedLibrary& LoadedLibrary::at(const std::filesystem::path& path) {
    static Registry* const registry = new Registry;
    auto& [lock, by_path, loaded] = *registry;
    const std::lock_guard guard(lock);
    Loaded& named = by_path[path.string()];
    if (named.library != nullptr && named.owner == current_process()) return *named.library;
    boost::dll::shared_library library;
    try {
        library.load(path);
    } catch (const std::exception& e) {
        throw LibraryError("the result library " + path.string() +
                           " cannot be loaded: " + e.what());
    }
    Loaded& entry = loaded[library.native()];
    // A forked child has the parent's library but not its thread.
    if (entry.library == nullptr || entry.owner != current_process()) {
        try {
            entry = {current_process(), new LoadedLibrary(*new State(std::move(library)))};
        } catch (const std::exception& e) {
            throw LibraryError("the result library " + path.string() +
                               " lacks an export: " + e.what());
        }
    }
    named = entry;
    return *entry.library;
}

std::uint64_t LoadedLibrary::new_holder() {
    static std::atomic<std::uint64_t> last = 0;
    return ++last;
}

reading::ResultFile& LoadedLibrary::held_file(const reading::LibraryExports& exports,
                                              std::uint64_t holder, const std::string& path,
                                              bool& opened) {
    if (state_.held && state_.holder == holder) return *state_.held;
    // The closing sequence of the file held before goes first: the library
    // keeps one file.
    state_.holder = 0;
    state_.held.reset();
    state_.held = std::make_unique<reading::ResultFile>(exports, path);
    state_.holder = holder;
    opened = true;
    return *state_.held;
}

void LoadedLibrary::let_go(std::uint64_t holder) {
    if (holder == 0 || state_.holder != holder) return;
    std::vector<std::string> dropped;
    run(
        [this, holder](const reading::LibraryExports&) {
            if (state_.holder != holder) return;  // another File's call came first
            state_.holder = 0;
            state_.held.reset();
        },
        dropped);
}

bool LoadedLibrary::output_kept_apart() const {
    return state_.kept_apart;
}

void LoadedLibrary::run(const std::function<void(const reading::LibraryExports&)>& work,
                        std::vector<std::string>& printed) {
    const std::lock_guard one_at_a_time(state_.calls);
    flush_standard_output();
    std::unique_lock lock(state_.hand_over);
    state_.work = &work;
    state_.done = false;
    state_.failure = nullptr;
    state_.wake.notify_one();
    state_.finished.wait(lock, [this] { return state_.done; });
    printed.insert(printed.end(), state_.printed.begin(), state_.printed.end());
    if (state_.failure) std::rethrow_exception(std::exchange(state_.failure, nullptr));
}

}  // namespace k7m::detail
