#include "module_states.hpp"

#include <atomic>

namespace qel::platform {

namespace detail {

constinit thread_local ModuleStates* installed_states = nullptr;
constinit std::atomic<bool> states_ever_installed = false;

}  // namespace detail

ModuleStates::ModuleStates() = default;
ModuleStates::~ModuleStates() = default;

std::size_t ModuleStates::next_kind() {
    static std::atomic<std::size_t> kinds = 0;
    return kinds.fetch_add(1, std::memory_order_relaxed);
}

UseModuleStates::UseModuleStates(ModuleStates& states) : previous_(installed_module_states()) {
    // Stored once: a store on every call would move the flag's cache line
    // between the processors of the threads that read it in every look-up.
    if (!detail::states_ever_installed.load(std::memory_order_relaxed))
        detail::states_ever_installed.store(true, std::memory_order_relaxed);
    detail::installed_states = &states;
}

UseModuleStates::~UseModuleStates() {
    detail::installed_states = previous_;
}

}  // namespace qel::platform
