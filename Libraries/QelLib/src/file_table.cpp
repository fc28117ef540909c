#include "file_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "fixed_text.hpp"
#include "record_file.hpp"

namespace qel::qellib {

int find_open_slot(int unit) {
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

void empty_page_buffers(Slot& slot) {
    for (PageBuffer& b : slot.pages) {
        b.page = 0;
        b.age = kPageBuffers;
        b.modified = false;
    }
}

void clear_slot(Slot& slot) {
    slot.unit = 0;
    slot.access = 0;
    slot.history = 0;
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
        if (s.current.slot == i + 1) s.current.slot = 0;
    }
}

int page_address(const Slot& slot, int page) {
    const std::int64_t a =
        static_cast<std::int64_t>(slot.mfpadr) + 2 * (static_cast<std::int64_t>(page) - 1);
    return static_cast<int>(std::clamp<std::int64_t>(a, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void write_page(const Slot& slot, PageBuffer& buffer, int& ierr) {
    ierr = 0;
    int address = page_address(slot, buffer.page);
    const std::int64_t area_records = (static_cast<std::int64_t>(slot.mfpmax) + 31) / 32;
    const std::int64_t last = static_cast<std::int64_t>(slot.mfpadr) + area_records - 1;
    const std::int64_t records = std::min<std::int64_t>(2, last - address + 1);
    if (records <= 0) return;
    FFILE(std::abs(slot.unit), kWrite, address, std::as_writable_bytes(std::span(buffer.words)),
          records * kWordsPerRecord, ierr);
}

std::string_view header_field(const Slot& slot, int first, int width) {
    return std::string_view(slot.header.data() + first - 1, static_cast<std::size_t>(width));
}

std::optional<int> header_int(const Slot& slot, int first, int width) {
    return text::read_int(header_field(slot, first, width));
}

void put_header_text(Slot& slot, int first, int width, std::string_view value) {
    text::put(std::span(slot.header)
                  .subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width)),
              value);
}

void put_header_int(Slot& slot, int first, int width, std::int64_t value) {
    text::put_int(
        std::span(slot.header)
            .subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width)),
        value);
}

void put_header_numbers(Slot& slot) {
    put_header_int(slot, 117, 8, slot.mfpadr);
    put_header_int(slot, 125, 8, slot.mfpmax);
    put_header_int(slot, 133, 8, slot.mfpcur);
    put_header_int(slot, 141, 8, slot.mfpnxt);
    put_header_int(slot, 149, 8, slot.reallocated);
    put_header_int(slot, 157, 4, slot.consistency);
    put_header_int(slot, 161, 8, slot.mfplen);
}

}  // namespace qel::qellib
