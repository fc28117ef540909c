// Reading and writing the header, the write check and the conversion of
// version-0 files.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "file_table.hpp"

namespace qel::qellib {
namespace {

std::span<std::byte> header_bytes(Slot& slot) {
    return std::as_writable_bytes(std::span(slot.header));
}

}  // namespace

void QLGKEY(int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    int address = 1;
    FFILE(std::abs(slot.unit), kRead, address, header_bytes(slot), kPageWords, ierr);
    if (ierr != 0) QLIOER(ierr, "QLGKEY", 0, kRead);
}

void QLCHKW(int& ierr) {
    ierr = 0;
    const Slot& slot = *current_slot();
    if (slot.format != 0 && slot.format != kRunningSystem) {
        ierr = kMsgCannotWriteFormat;
        QLREPT(ierr, "QLCHKW", 0, kNoValueInt, system_name(slot.format));
    }
}

void QLPKEY(int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    if (slot.history == kHistoryWritePending || slot.history == kHistoryBothPending)
        put_header_text(slot, header::kWritten, slot.open_stamp);
    if (slot.history == kHistoryReadPending || slot.history == kHistoryBothPending)
        put_header_text(slot, header::kRead, slot.open_stamp);
    put_header_numbers(slot);
    QLCHKW(ierr);
    if (ierr != 0) {
        QLTRAC("QLPKEY");
        return;
    }
    int address = 1;
    FFILE(std::abs(slot.unit), kWrite, address, header_bytes(slot), kPageWords, ierr);
    if (ierr != 0) {
        QLIOER(ierr, "QLPKEY", 0, kWrite);
        return;
    }
    if (slot.history >= kHistoryReadPending) slot.history -= kHistoryStampedOffset;
    ++state().write_counter;
}

void QLCVER(int& ierr) {
    ierr = 0;
    Slot& slot = *current_slot();
    const int version = header_int(slot, header::kVersion).value_or(kVersion);
    // Only old files with at least two directory pages have an entry out of place.
    if (version >= 1 || slot.mfpmax < 2 * kEntriesPerPage) return;
    // In version 0 the entry of array 64i lay in the last place of page i + 1;
    // move each back to the end of its own page, one page pair at a time.
    const int unit = std::abs(slot.unit);
    const int pairs = slot.mfpmax / kEntriesPerPage - 1;
    std::vector<std::int32_t> words(2 * kPageWords);
    const auto bytes = std::as_writable_bytes(std::span(words));
    int address = slot.mfpadr;
    for (int i = 1; i <= pairs; ++i) {
        int a = address;
        FFILE(unit, kRead, a, bytes, 2 * kPageWords, ierr);
        if (ierr != 0) {
            QLIOER(ierr, "QLCVER", 0, kRead);
            return;
        }
        std::memcpy(&words[kPageWords - mfp::kEntryWords],
                    &words[2 * kPageWords - mfp::kEntryWords],
                    mfp::kEntryWords * sizeof(std::int32_t));
        a = address;
        FFILE(unit, kWrite, a, bytes, kPageWords, ierr);
        if (ierr != 0) {
            QLIOER(ierr, "QLCVER", 0, kWrite);
            return;
        }
        address += 2;
    }
    put_header_int(slot, header::kVersion, kVersion);
    put_header_int(slot, header::kRevision, kRevision);
    put_header_int(slot, header::kRecordLength, kRecordBytes);
    QLPKEY(ierr);
    if (ierr != 0) QLTRAC("QLCVER");
}

}  // namespace qel::qellib
