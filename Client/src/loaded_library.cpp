#include "loaded_library.hpp"

#include <atomic>
#include <boost/dll/shared_library.hpp>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "k7m/errors.hpp"
#include "library_output.hpp"
#include "runner_program.hpp"

namespace k7m::detail {

namespace {

// How long each side of a hand-over watches for the other before it sleeps:
// a call is often over in less, and so is the gap before the next one (a
// File's next question, the next File's), while waking a sleeping thread on
// another processor costs tens of microseconds each way. The watch yields
// the processor, so that the other side runs meanwhile where both share one.
constexpr auto kWatch = std::chrono::microseconds(200);

// Watches `ready` for up to kWatch; whether it came.
template <class Ready>
bool watch(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    do {
        if (ready()) return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return ready();
}

}  // namespace

struct LoadedLibrary::State {
    using Work = std::function<void(const reading::LibraryExports&)>;

    boost::dll::shared_library library;
    reading::LibraryExports exports;
    std::mutex calls;  // the library's lock: one call at a time
    // The hand-over of one call to the library's thread: `work` and `done`
    // are watched by the other side for a while, then slept on (a side that
    // sleeps says so under hand_over, so that it is woken).
    std::mutex hand_over;
    std::condition_variable wake;
    std::condition_variable finished;
    std::atomic<const Work*> work = nullptr;
    std::atomic<bool> done = false;
    bool library_asleep = false;  // guarded by hand_over
    bool caller_asleep = false;   // guarded by hand_over
    std::vector<std::string> printed;
    std::exception_ptr failure;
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

    const Work& next_work() {
        const auto handed = [this] { return work.load(std::memory_order_acquire) != nullptr; };
        if (!watch(handed)) {
            std::unique_lock lock(hand_over);
            library_asleep = true;
            wake.wait(lock, handed);
            library_asleep = false;
        }
        return *work.exchange(nullptr, std::memory_order_acquire);
    }

    void serve() {
        LibraryOutput output;
        kept_apart = output.thread_own();
        for (;;) {
            const Work& next = next_work();
            output.begin();
            try {
                next(exports);
            } catch (...) {
                failure = std::current_exception();
            }
            printed = output.end();
            done.store(true, std::memory_order_release);
            const std::lock_guard lock(hand_over);
            if (caller_asleep) finished.notify_one();
        }
    }

    // On the caller's thread, with `calls` held.
    void hand(const Work& call) {
        done.store(false, std::memory_order_relaxed);
        failure = nullptr;
        {
            const std::lock_guard lock(hand_over);
            work.store(&call, std::memory_order_release);
            if (library_asleep) wake.notify_one();
        }
        const auto finished_work = [this] { return done.load(std::memory_order_acquire); };
        if (watch(finished_work)) return;
        std::unique_lock lock(hand_over);
        caller_asleep = true;
        finished.wait(lock, finished_work);
        caller_asleep = false;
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
    state_.hand(work);
    printed.insert(printed.end(), state_.printed.begin(), state_.printed.end());
    if (state_.failure) std::rethrow_exception(std::exchange(state_.failure, nullptr));
}

}  // namespace k7m::detail
