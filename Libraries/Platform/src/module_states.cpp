#include "module_states.hpp"

#include <atomic>

namespace qel::platform {

namespace {

// Plain pointers, so that no thread pays for a destructor when it ends and
// the thread-local storage needs no initialisation on any system.
constinit thread_local ModuleStates* installed = nullptr;

// Whether any thread ever installed a set: until then (and always in the
// result library) a procedure's look-up of its state skips thread-local
// storage, whose access from a shared library is a call. A thread that
// installs one sets this first, so a thread that reads false has none.
constinit std::atomic<bool> ever_installed = false;

}  // namespace

ModuleStates::ModuleStates() = default;
ModuleStates::~ModuleStates() = default;

std::size_t ModuleStates::next_kind() {
    static std::atomic<std::size_t> kinds = 0;
    return kinds.fetch_add(1, std::memory_order_relaxed);
}

UseModuleStates::UseModuleStates(ModuleStates& states) {
    ever_installed.store(true, std::memory_order_relaxed);
    previous_ = installed;
    installed = &states;
}

UseModuleStates::~UseModuleStates() {
    installed = previous_;
}

ModuleStates* installed_module_states() {
    if (!ever_installed.load(std::memory_order_relaxed)) return nullptr;
    return installed;
}

}  // namespace qel::platform
