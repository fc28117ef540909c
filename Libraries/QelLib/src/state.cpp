/*
 * Hands out the library state and resolves its 1-based current slot index to a pointer, or to
 * null.
 */
#include "module_states.hpp"
#include "qellib_internal.hpp"

namespace qel::qellib {

LibraryState& state() {
    return platform::module_state<LibraryState>();
}

Slot* current_slot() {
    LibraryState& s = state();
    const int i = s.current.slot;
    return i >= 1 && i <= kMaxOpenFiles ? &s.slots[static_cast<std::size_t>(i - 1)] : nullptr;
}

}  // namespace qel::qellib
