// The directory: a per-file cache of ten pages in least-recently-used order,
// entry look-up and checks, and allocation of array space.
#include <algorithm>
#include <cstdlib>

#include "file_table.hpp"

namespace qel::qellib {
namespace {

// Refers to the buffer chosen by the latest QLMFPB call, so that look-up must come first. Buffer
// numbers are 1-based in the request, hence the minus one.
PageBuffer& current_buffer() {
    return current_slot()->pages[static_cast<std::size_t>(state().current.buffer - 1)];
}

// Points at the first word of the chosen entry inside the current buffer. The pointer is into the
// cache, so it must not be kept across a QLMFPB call that may load another page there.
std::int32_t* current_entry_words() {
    return &current_buffer().words[static_cast<std::size_t>(std::int64_t{mfp::kEntryWords} *
                                                            (state().current.entry - 1))];
}

// Returns a 1-based buffer number, with 0 for a page that is not cached. Directory pages count
// from 1, so an empty buffer, whose page is 0, cannot match.
int buffer_holding(const Slot& slot, int page) {
    for (int i = 0; i < kPageBuffers; ++i) {
        if (slot.pages[static_cast<std::size_t>(i)].page == page) return i + 1;
    }
    return 0;
}

// The buffer to reuse: the first of age 10 (the oldest one if the ages were
// ever disturbed).
int oldest_buffer(const Slot& slot) {
    int best = 1;
    for (int i = 1; i <= kPageBuffers; ++i) {
        const int age = slot.pages[static_cast<std::size_t>(i - 1)].age;
        if (age == kPageBuffers) return i;
        if (age > slot.pages[static_cast<std::size_t>(best - 1)].age) best = i;
    }
    return best;
}

}  // namespace

// Records that a transfer took place so that QLPKEY later stamps the header. Both tables yield
// pending states only, so a transfer after a stamp makes a new one due. An operation other than
// kRead counts as a write.
void QLHIST(int operation) {
    // Indexed by the state before the transfer.
    static constexpr int kAfterRead[] = {
        kHistoryReadPending, kHistoryReadPending, kHistoryBothPending, kHistoryBothPending,
        kHistoryReadPending, kHistoryBothPending, kHistoryBothPending};
    static constexpr int kAfterWrite[] = {
        kHistoryWritePending, kHistoryBothPending,  kHistoryWritePending, kHistoryBothPending,
        kHistoryBothPending,  kHistoryWritePending, kHistoryBothPending};
    Slot* slot = current_slot();
    if (slot == nullptr || slot->history < kHistoryNone || slot->history > kHistoryBothPending)
        return;
    const auto old = static_cast<std::size_t>(slot->history);
    slot->history = operation == kRead ? kAfterRead[old] : kAfterWrite[old];
}

// Loads the requested page into the buffer set by QLMFPB, first writing back what it held if that
// was modified. A failed write-back returns before the buffer is touched, so the changed entries
// stay in memory.
void QLSMFP(int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    PageBuffer& buffer = current_buffer();
    if (buffer.page != 0 && buffer.modified) {
        QLCHKW(ierr);
        if (ierr == 0) {
            write_page(slot, buffer, ierr);
            if (ierr != 0) QLIOER(ierr, "QLSMFP", 0, kWrite);
        }
        if (ierr != 0) {
            QLTRAC("QLSMFP");
            return;
        }
        ++state().write_counter;
    }
    // Marked empty before the read, which overwrites the words: if the read or the conversion
    // fails, a later look-up finds no page here and reads it again.
    buffer.page = 0;
    buffer.modified = false;
    const int page = state().current.page;
    // FFILE advances the address it is given, so it gets a local copy.
    int address = page_address(slot, page);
    const auto bytes = std::as_writable_bytes(std::span(buffer.words));
    FFILE(std::abs(slot.unit), kRead, address, bytes, kPageWords, ierr);
    if (ierr != 0) {
        QLIOER(ierr, "QLSMFP", 0, kRead);
        QLTRAC("QLSMFP");
        return;
    }
    QLCNVD(bytes, kPageWords, "IN", slot.format, ierr);
    if (ierr != 0) {
        QLTRAC("QLSMFP");
        return;
    }
    // Set last, once the words are complete and in running byte order.
    buffer.page = page;
}

// Makes the entry of an array current and copies its fields into the request. Pages and entries
// are 1-based: array kEntriesPerPage is the last entry of page 1, and the next array is entry 1 of
// page 2.
void QLMFPB(int number, int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    Request& r = state().current;
    r.array = number;
    if (number < 1 || number > slot.mfpmax) {
        ierr = kMsgOutsideMfp;
        QLREPT(ierr, "QLMFPB", 0, kNoValueInt, kNoValueText);
        return;
    }
    r.page = (number - 1) / kEntriesPerPage + 1;
    int index = buffer_holding(slot, r.page);
    if (index != 0) {
        PageBuffer& hit = slot.pages[static_cast<std::size_t>(index - 1)];
        if (hit.age != 1) {
            // Only pages younger than the hit grow older, which keeps the ages distinct. With a
            // hit of age 4, ages 1 to 3 become 2 to 4, the hit becomes 1 and ages 5 to 10 stay.
            for (PageBuffer& b : slot.pages) {
                if (b.age < hit.age) ++b.age;
            }
            hit.age = 1;
        }
        r.buffer = index;
    } else {
        index = oldest_buffer(slot);
        r.buffer = index;
        QLSMFP(ierr);
        // The ages move on even when the load failed. The cap keeps empty buffers at age 10, so
        // they are used up one after another before a loaded page is displaced.
        for (PageBuffer& b : slot.pages) b.age = std::min(b.age + 1, kPageBuffers);
        slot.pages[static_cast<std::size_t>(index - 1)].age = 1;
    }
    r.entry = (number - 1) % kEntriesPerPage + 1;
    if (ierr != 0) return;
    const std::int32_t* e = current_entry_words();
    r.address = e[mfp::kAddress - 1];
    r.type = e[mfp::kType - 1];
    r.allocated = e[mfp::kAllocated - 1];
    r.stored = e[mfp::kStored - 1];
}

// Fills the current entry and reserves its space at the end of the file. QLMFPB must already have
// selected the entry for this array number.
void QLALL(int unit, int number, int type, int n, int stored, int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    Request& r = state().current;
    const int size = qel_element_bytes(type);
    if (size == 0) {
        ierr = kMsgUnknownType;
        QLREPT(ierr, "QLALL ", 0, type, kNoValueText);
        return;
    }
    std::int32_t* e = current_entry_words();
    e[mfp::kAddress - 1] = r.address = slot.mfpnxt;
    e[mfp::kType - 1] = r.type = type;
    e[mfp::kAllocated - 1] = r.allocated = n;
    e[mfp::kStored - 1] = r.stored = stored;
    current_buffer().modified = true;
    // Widened before multiplying, since the byte count can exceed an int. The word count then
    // rounds up: with 4-byte words, 10 bytes need 3.
    const std::int64_t bytes = static_cast<std::int64_t>(n) * size;
    const std::int64_t words = bytes / kWordBytes + (bytes % kWordBytes != 0 ? 1 : 0);
    int address = slot.mfpnxt;
    // Nothing is transferred, hence the empty span: kAllocate only moves the address past the
    // whole records needed.
    FFILE(unit, kAllocate, address, {}, words, ierr);
    if (ierr != 0) {
        QLIOER(ierr, "QLALL ", 0, kAllocate);
        return;
    }
    slot.mfpnxt = address;
    if (number > slot.mfpcur) slot.mfpcur = number;
}

// Looks up an array and checks that the requested operation fits its entry, allocating on the
// first write. An inquiry stops after the look-up and leaves the result in the request.
void QLFNFP(int unit, int number, int type, int n, int operation, int& ierr) {
    ierr = 0;
    QLFINO(unit, ierr);
    if (ierr == 0) QLMFPB(number, ierr);
    if (ierr != 0) {
        QLTRAC("QLFNFP");
        return;
    }
    if (operation == kInquire) return;
    Request& r = state().current;
    if (r.address >= 1) {
        if (operation == kAllocate) {
            ierr = kMsgAllocated;
        } else if (operation == kWrite && n > r.allocated) {
            ierr = kMsgTooManyElements;
        } else if (operation == kWrite && n != r.stored) {
            // Storing n first means the too-few check below cannot refuse a write shorter than the
            // previous one.
            current_entry_words()[mfp::kStored - 1] = r.stored = n;
            current_buffer().modified = true;
        }
    } else if (r.address == 0) {
        if (operation == kRead) {
            ierr = kMsgNotAllocated;
        } else if (operation == kAllocate || operation == kWrite) {
            QLALL(unit, number, type, n, operation == kWrite ? n : 0, ierr);
            if (ierr != 0) {
                QLTRAC("QLFNFP");
                return;
            }
        }
    }
    if (ierr == 0 && operation >= kAllocate && operation <= kRead) {
        // With 100 elements allocated and 80 stored, a read passing 79 is refused as too few, 80
        // to 100 is accepted and 101 is too many.
        if (type != r.type) {
            ierr = kMsgTypeMismatch;
        } else if (n < r.stored) {
            ierr = kMsgTooFewElements;
        } else if (n > r.allocated) {
            ierr = kMsgTooManyElements;
        }
    }
    if (ierr != 0) QLREPT(ierr, "QLFNFP", 0, kNoValueInt, kNoValueText);
}

}  // namespace qel::qellib
