// Writing a file's directory and header back, and closing it.
#include <cstdlib>

#include "file_table.hpp"
#include "record_file.hpp"

namespace qel::qellib {

// Needs a current slot, normally selected by QLFINO: the slot pointer is dereferenced unchecked
// once QLCHKW has passed.
void QLPMFP(int& ierr) {
    ierr = 0;
    QLCHKW(ierr);
    if (ierr != 0) {
        QLTRAC("QLPMFP");
        return;
    }
    Slot& slot = *current_slot();
    for (PageBuffer& buffer : slot.pages) {
        if (buffer.page == 0 || !buffer.modified) continue;
        write_page(slot, buffer, ierr);
        // Stops at the first failed page, which stays marked modified along with those after it,
        // so a later call writes them again.
        if (ierr != 0) {
            QLIOER(ierr, "QLPMFP", 0, kWrite);
            return;
        }
        buffer.modified = false;
    }
    ++state().write_counter;
}

void QELUPD(int unit, int& ierr) {
    ierr = 0;
    QLFINO(unit, ierr);
    // Directory pages go out before the header, and a failed page keeps the header from being
    // written.
    if (ierr == 0) QLPMFP(ierr);
    if (ierr == 0) QLPKEY(ierr);
    if (ierr != 0) QLTRAC("QELUPD");
}

void QELCLS(int unit, int& ierr) {
    ierr = 0;
    const int index = unit > 0 ? find_open_slot(unit) : 0;
    if (index == 0) return;
    if (state().write_counter != 0) {
        QELUPD(unit, ierr);
        // A failed update leaves the unit connected and its slot filled.
        if (ierr != 0) {
            QLTRAC("QELCLS");
            return;
        }
    }
    platform::disconnect_unit(unit);
    clear_slot(state().slots[static_cast<std::size_t>(index - 1)]);
}

}  // namespace qel::qellib
