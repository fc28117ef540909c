// Where the layers that read files keep their module storage (the file
// library's open-file table and page caches, this layer's unit tables and
// unit connections): a file of its own because every one of those layers asks
// it for its state.
//
// Each copy of these layers has one set of states for the process, which is
// all the result library ever uses. A program that opens files with its own
// copy on several threads at once (the direct reader) makes further sets and
// installs one on the calling thread for the length of a call: the procedures
// called meanwhile on that thread see that set's states, and calls on other
// threads with other sets run at the same time. A set belongs to its caller,
// not to a thread: it can be installed on one thread for one call and on
// another for the next, so long as it is installed on one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace qel::platform {

// One state of each layer that asks for one, each made on its first use.
class ModuleStates {
  public:
    ModuleStates();
    ~ModuleStates();
    ModuleStates(const ModuleStates&) = delete;
    ModuleStates& operator=(const ModuleStates&) = delete;

    // This set's State, default-constructed on the first call.
    template <class State>
    State& get() {
        const std::size_t kind = kind_of<State>();
        if (kind < held_.size() && held_[kind]) [[likely]]
            return static_cast<Held<State>&>(*held_[kind]).state;
        return make<State>(kind);
    }

  private:
    struct AnyHeld {
        virtual ~AnyHeld() = default;
    };
    template <class State>
    struct Held final : AnyHeld {
        State state;
    };
    // Out of line, so that the look-up every procedure makes stays small.
    template <class State>
    [[gnu::noinline]] State& make(std::size_t kind) {
        if (kind >= held_.size()) held_.resize(kind + 1);
        held_[kind] = std::make_unique<Held<State>>();
        return static_cast<Held<State>&>(*held_[kind]).state;
    }
    // A number for each State type, given out on its first use.
    static std::size_t next_kind();
    template <class State>
    static std::size_t kind_of() {
        static const std::size_t kind = next_kind();
        return kind;
    }

    std::vector<std::unique_ptr<AnyHeld>> held_;
};

// While one lives, `states` is the calling thread's set; the set installed
// before (or none) comes back when it ends. Scopes nest, on one thread.
class UseModuleStates {
  public:
    explicit UseModuleStates(ModuleStates& states);
    ~UseModuleStates();
    UseModuleStates(const UseModuleStates&) = delete;
    UseModuleStates& operator=(const UseModuleStates&) = delete;

  private:
    ModuleStates* previous_;
};

namespace detail {
// The set installed on the calling thread (a plain pointer, so that no thread
// pays for a destructor when it ends and the storage needs no initialisation
// on any system), and whether any thread ever installed one: until then (and
// always in the result library) a look-up skips thread-local storage, whose
// access from a shared library is a call. A thread that installs a set sets
// the flag first, so a thread that reads false has none. Visible here so
// that the look-up of every procedure's state is inlined.
extern constinit thread_local ModuleStates* installed_states;
extern constinit std::atomic<bool> states_ever_installed;
}  // namespace detail

// The set installed on the calling thread, or null.
inline ModuleStates* installed_module_states() {
    if (!detail::states_ever_installed.load(std::memory_order_relaxed)) return nullptr;
    return detail::installed_states;
}

// The calling thread's installed State, or else the process's one.
template <class State>
State& module_state() {
    if (ModuleStates* own = installed_module_states()) return own->get<State>();
    static State process;
    return process;
}

}  // namespace qel::platform
