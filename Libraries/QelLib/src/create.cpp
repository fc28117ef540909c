// Creating a new, empty QEL file.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "file_table.hpp"
#include "fixed_text.hpp"

namespace qel::qellib {
namespace {

// Only the first letter decides, in either case, so "n" and "NEW" are the same. An empty or
// unrecognised status gives null, which QELNEW reports as a bad status.
const char* status_word(std::string_view status) {
    const char c = status.empty() ? ' ' : status.front();
    if (c == 'N' || c == 'n') return "NEW";
    if (c == 'U' || c == 'u') return "UNKNOWN";
    if (c == 'O' || c == 'o') return "OLD";
    return nullptr;
}

// Lays down the whole header as text with zeros in its number fields, then overwrites those that
// have values. The directory numbers are copied from the slot, so QLINEW must set them before
// calling this.
void build_header(Slot& slot) {
    const std::string start = std::string("QELLIB  ") + "   0" + "   0" +
                              system_name(kRunningSystem) + text::int_field(kRunningSystem, 4) +
                              slot.open_stamp + std::string(kNullStamp) + std::string(kNullStamp) +
                              "   0" + "   0" + "       0" + "       0" + "       0" + "       0" +
                              "       0" + "   0";
    text::put(std::span(slot.header), start);
    put_header_int(slot, header::kVersion, kVersion);
    put_header_int(slot, header::kRevision, kRevision);
    put_header_numbers(slot);
    put_header_int(slot, header::kRecordLength, kRecordBytes);
}

// Zeroes the directory area: whole pages from MFPADR, several per transfer.
void zero_directory(const Slot& slot, int& ierr) {
    constexpr std::int64_t kChunkPages = 64;
    // Rounded up to whole pages because QLSMFP later reads a full page even where the directory
    // ends inside one.
    const std::int64_t pages =
        (mfp::kEntryWords * static_cast<std::int64_t>(slot.mfpmax) + kPageWords - 1) / kPageWords;
    std::vector<std::byte> zeros(static_cast<std::size_t>(std::min(pages, kChunkPages)) *
                                 kPageWords * kWordBytes);
    int address = slot.mfpadr;
    for (std::int64_t done = 0; done < pages && ierr == 0;) {
        const std::int64_t now = std::min(pages - done, kChunkPages);
        // FFILE moves the address past what it wrote, so the loop only counts pages: 150 pages go
        // out as 64, 64 and 22. The unit is still stored negative at this stage, hence the abs.
        FFILE(std::abs(slot.unit), kWrite, address, zeros, now * kPageWords, ierr);
        done += now;
    }
}

}  // namespace

void QLINEW(int unit, int max_arrays, int& ierr) {
    ierr = 0;
    LibraryState& s = state();
    const int index = find_any_slot(unit);
    // A slot holding the negated unit is connected but not yet set up, the only state accepted
    // here. No slot means the unit was not opened; a slot with the unit itself means it is already
    // in use.
    if (index == 0 || s.slots[static_cast<std::size_t>(index - 1)].unit == unit) {
        s.current.slot = 0;
        ierr = index == 0 ? kMsgNotOpened : kMsgReinitialised;
        QLREPT(ierr, "QLINEW", 0, kNoValueInt, kNoValueText);
        return;
    }
    Slot& slot = s.slots[static_cast<std::size_t>(index - 1)];
    s.current.slot = index;
    slot.mfpadr = static_cast<int>(advance(1, kPageWords));
    // Array space starts at the first record after the directory, whose length in records becomes
    // mfplen below.
    slot.mfpnxt = static_cast<int>(
        advance(slot.mfpadr, mfp::kEntryWords * static_cast<std::int64_t>(max_arrays)));
    slot.mfpmax = max_arrays;
    slot.mfpcur = slot.reallocated = slot.consistency = 0;
    slot.mfplen = slot.mfpnxt - slot.mfpadr;
    slot.format = kRunningSystem;
    slot.history = kHistoryNone;
    build_header(slot);
    QLPKEY(ierr);
    if (ierr == 0) {
        zero_directory(slot, ierr);
        if (ierr != 0) {
            s.current.slot = 0;
            QLIOER(ierr, "QLINEW", 0, kWrite);
            return;
        }
    } else {
        s.current.slot = 0;
        QLREPT(ierr, "QLINEW", 0, kNoValueInt, kNoValueText);
        return;
    }
    empty_page_buffers(slot);
    slot.access = kReadAccess + kWriteAccess;
    slot.history = kHistoryNone;
    // The unit turns positive only after everything has succeeded. Until then the slot counts as
    // reserved, so release_reserved can still find it and undo the opening.
    slot.unit = unit;
    ++s.write_counter;
}

void QELNEW(int unit, std::string& name, std::string_view status, int max_arrays, int& ierr) {
    ierr = 0;
    const char* word = status_word(status);
    if (word == nullptr) {
        ierr = kMsgBadStatus;
        QLREPT(ierr, "QELNEW", 0, kNoValueInt, kNoValueText);
        return;
    }
    // Both arguments are checked before QLFIOP runs, so a bad call leaves no unit connected.
    if (max_arrays < 1) {
        ierr = kMsgNoArrays;
        QLREPT(ierr, "QELNEW", 0, kNoValueInt, kNoValueText);
        return;
    }
    std::string normalised;
    QLFNAM(name, unit, normalised);
    QLFIOP(normalised, unit, word, ierr);
    if (ierr != 0) {
        QLTRAC("QELNEW");
        return;
    }
    name = normalised;
    QLINEW(unit, max_arrays, ierr);
    if (ierr != 0) {
        QLTRAC("QELNEW");
        // Disconnects the file and frees the slot, but only if the slot is still reserved; a unit
        // already in use is left alone.
        release_reserved(unit);
    }
}

}  // namespace qel::qellib
