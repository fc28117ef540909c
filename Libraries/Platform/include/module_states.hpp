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
        if (kind >= held_.size()) held_.resize(kind + 1);
        if (!held_[kind]) held_[kind] = std::make_unique<Held<State>>();
        return static_cast<Held<State>&>(*held_[kind]).state;
    }

  private:
    struct AnyHeld {
        virtual ~AnyHeld() = default;
    };
    template <class State>
    struct Held final : AnyHeld {
        State state;
    };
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

// The set installed on the calling thread, or null.
ModuleStates* installed_module_states();

// The calling thread's installed State, or else the process's one.
template <class State>
State& module_state() {
    if (ModuleStates* own = installed_module_states()) return own->get<State>();
    static State process;
    return process;
}

}  // namespace qel::platform
