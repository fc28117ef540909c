// Library initialisation, output routing, slot selection and header access.
#include <algorithm>

#include "file_table.hpp"
#include "fixed_text.hpp"

namespace qel::qellib {

// Keeps the message routing and the current request in one shared library state. QELINI and QELOUT
// set the output units, QLFINO selects the slot of an open unit, and QELHDR reads from the slot
// selected at that moment, giving blanks when there is none.
void QELINI(int unit) {
    LibraryState& s = state();
    s.units[0] = {0, unit, unit, unit};
    s.units[1] = {0, 0, 0, 0};
    s.write_counter = 0;
}

void QELOUT(const OutputTable& units) {
    LibraryState& s = state();
    for (std::size_t output = 0; output < 2; ++output) {
        for (std::size_t severity = 0; severity < 4; ++severity) {
            if (units[output][severity] >= 0) s.units[output][severity] = units[output][severity];
        }
    }
}

void QLFINO(int unit, int& ierr) {
    ierr = 0;
    Request& r = state().current;
    // Nothing of the previous request but its type carries over, even when the lookup below fails.
    r = Request{.type = r.type};
    const int slot = unit > 0 ? find_open_slot(unit) : 0;
    if (slot == 0) {
        ierr = kMsgNotOpened;
        QLREPT(ierr, "QLFINO", 0, kNoValueInt, kNoValueText);
        QLTRAC("QLFINO");
        return;
    }
    r.slot = slot;
}

void QELHDR(int /*unit*/, std::span<char> text, int first, int last, int& ierr) {
    ierr = 0;
    const Slot* slot = current_slot();
    // A request for 0 to 2000 becomes 1 to 1024; an empty range gives blanks with ierr still 0.
    const int from = std::max(first, 1);
    const int to = std::min(last, kHeaderChars);
    if (slot == nullptr || to < from) {
        text::put(text, "");
        return;
    }
    text::put(text, header_field(*slot, {from, to - from + 1}));
}

}  // namespace qel::qellib
