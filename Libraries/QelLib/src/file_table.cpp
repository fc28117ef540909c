/*
 * Keeps the table of open files and the parts of a slot that mirror the file: its cached directory
 * pages and its header text. The sign of a slot's unit carries its state: zero is free, negative
 * is reserved while the file is being set up, and positive is open. Searches return slot numbers
 * counted from 1, with 0 for none. The header functions change only the text in memory; write_page
 * sends a directory page to the file through FFILE.
 */
#include "file_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "fixed_text.hpp"
#include "record_file.hpp"

namespace qel::qellib {

int find_open_slot(int unit) {
    // Free slots hold unit 0, so without this test a search for unit 0 would return a free slot as
    // an open one.
    if (unit == 0) return 0;
    const auto& slots = state().slots;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        if (slots[static_cast<std::size_t>(i)].unit == unit) return i + 1;
    }
    return 0;
}

int find_free_slot() {
    const auto& slots = state().slots;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        if (slots[static_cast<std::size_t>(i)].unit == 0) return i + 1;
    }
    return 0;
}

int find_any_slot(int unit) {
    if (unit == 0) return 0;
    const auto& slots = state().slots;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        const int u = slots[static_cast<std::size_t>(i)].unit;
        if (u == unit || u == -unit) return i + 1;
    }
    return 0;
}

// Drops cached pages without writing them, so modified ones must be saved first. The full age
// makes every buffer ready for reuse.
void empty_page_buffers(Slot& slot) {
    for (PageBuffer& b : slot.pages) {
        b.page = 0;
        b.age = kPageBuffers;
        b.modified = false;
    }
}

// Only resets the memory of the slot; the file must be disconnected separately, as
// release_reserved does before calling this.
void clear_slot(Slot& slot) {
    slot.unit = 0;
    slot.access = 0;
    slot.history = kHistoryNone;
    slot.mfpadr = slot.mfpmax = slot.mfpcur = slot.mfpnxt = 0;
    slot.reallocated = slot.consistency = slot.mfplen = 0;
    slot.open_stamp.assign(16, ' ');
    for (PageBuffer& b : slot.pages) b = PageBuffer{0, 0, false, {}};
}

void release_reserved(int unit) {
    if (unit == 0) return;
    LibraryState& s = state();
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        Slot& slot = s.slots[static_cast<std::size_t>(i)];
        if (slot.unit != -unit) continue;
        platform::disconnect_unit(unit);
        clear_slot(slot);
        // The current slot must not go on pointing at a slot that has just been freed.
        if (s.current.slot == i + 1) s.current.slot = 0;
    }
}

// A page spans two records, so with the directory at record 3, page 4 starts at record 9. The sum
// is made in 64 bits and clamped, so extreme header values cannot overflow; FFILE refuses a result
// below 1.
int page_address(const Slot& slot, int page) {
    const std::int64_t a =
        static_cast<std::int64_t>(slot.mfpadr) + 2 * (static_cast<std::int64_t>(page) - 1);
    return static_cast<int>(std::clamp<std::int64_t>(a, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void write_page(const Slot& slot, PageBuffer& buffer, int& ierr) {
    ierr = 0;
    int address = page_address(slot, buffer.page);
    const std::int64_t area_records =
        (static_cast<std::int64_t>(slot.mfpmax) + mfp::kEntriesPerRecord - 1) /
        mfp::kEntriesPerRecord;
    const std::int64_t last = static_cast<std::int64_t>(slot.mfpadr) + area_records - 1;
    // The directory may end halfway through its last page, and array space follows directly. With
    // three directory records from record 3, page 2 starts at 5, the last one, so one record is
    // written; a second would overwrite the first array.
    const std::int64_t records = std::min<std::int64_t>(2, last - address + 1);
    if (records <= 0) return;
    FFILE(std::abs(slot.unit), kWrite, address, std::as_writable_bytes(std::span(buffer.words)),
          records * kWordsPerRecord, ierr);
}

namespace {
// Field positions count from 1, as in the file layout, hence the subtraction.
std::span<char> header_span(Slot& slot, HeaderField field) {
    return std::span(slot.header)
        .subspan(static_cast<std::size_t>(field.first - 1), static_cast<std::size_t>(field.width));
}
}  // namespace

// The view points into the slot's own header, so it shows later changes and must not outlive the
// slot.
std::string_view header_field(const Slot& slot, HeaderField field) {
    return std::string_view(slot.header.data() + field.first - 1,
                            static_cast<std::size_t>(field.width));
}

std::optional<int> header_int(const Slot& slot, HeaderField field) {
    return text::read_int(header_field(slot, field));
}

void put_header_text(Slot& slot, HeaderField field, std::string_view value) {
    text::put(header_span(slot, field), value);
}

void put_header_int(Slot& slot, HeaderField field, std::int64_t value) {
    text::put_int(header_span(slot, field), value);
}

// Nothing keeps the header text in step with the slot by itself, so call this after changing these
// numbers and before the header is written.
void put_header_numbers(Slot& slot) {
    put_header_int(slot, header::kMfpadr, slot.mfpadr);
    put_header_int(slot, header::kMfpmax, slot.mfpmax);
    put_header_int(slot, header::kMfpcur, slot.mfpcur);
    put_header_int(slot, header::kMfpnxt, slot.mfpnxt);
    put_header_int(slot, header::kReallocated, slot.reallocated);
    put_header_int(slot, header::kConsistency, slot.consistency);
    put_header_int(slot, header::kMfplen, slot.mfplen);
}

}  // namespace qel::qellib
