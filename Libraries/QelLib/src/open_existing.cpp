// Opening an existing QEL file: name normalisation, reserving a slot and
// connecting the file, the header's consistency rules.
#include <cstdlib>
#include <optional>

#include "file_table.hpp"
#include "fixed_text.hpp"
#include "record_file.hpp"

namespace qel::qellib {
namespace {

constexpr int kInvalidArgument = 22;  // EINVAL: a unit no file can be connected to

// Matches the whole upper-case word; anything else gives no value, and QLFIOP then refuses the
// file without trying to connect it.
std::optional<platform::OpenStatus> open_status(std::string_view status) {
    if (status == "OLD") return platform::OpenStatus::Old;
    if (status == "NEW") return platform::OpenStatus::New;
    if (status == "UNKNOWN") return platform::OpenStatus::Unknown;
    return std::nullopt;
}

// Message 0 means every header rule held; the defaults are the placeholders for a message without
// a number or text.
struct Finding {
    int message = 0;
    int value = kNoValueInt;
    std::string text = std::string(kNoValueText);
};

// Applies the header rules in their order and stores the numbers into the
// slot; the first rule broken gives its message and value.
Finding check_header(Slot& slot) {
    Finding decode_error{kMsgDecodeError, kDecodeErrorCode};
    if (header_field(slot, header::kFileId) != kFileId) return {kMsgNotQelFile};
    const auto version = header_int(slot, header::kVersion);
    if (!version || !header_int(slot, header::kRevision)) return decode_error;
    // With kVersion 2, a file of version 3 is refused and "3" goes into the message text.
    if (*version > kVersion) return {kMsgTooNew, kNoValueInt, std::to_string(*version)};
    const auto read_key = header_int(slot, header::kReadLock);
    const auto write_key = header_int(slot, header::kWriteLock);
    if (!read_key || !write_key) return decode_error;
    // A key of 0 grants its access: two zero keys give 3, read key 0 with write key 7 gives 1, two
    // non-zero keys give 0.
    slot.access = (*read_key == 0 ? kReadAccess : 0) + (*write_key == 0 ? kWriteAccess : 0);
    const std::pair<HeaderField, int*> numbers[] = {{header::kMfpadr, &slot.mfpadr},
                                                    {header::kMfpmax, &slot.mfpmax},
                                                    {header::kMfpcur, &slot.mfpcur},
                                                    {header::kMfpnxt, &slot.mfpnxt},
                                                    {header::kReallocated, &slot.reallocated},
                                                    {header::kConsistency, &slot.consistency},
                                                    {header::kMfplen, &slot.mfplen}};
    // Each number is stored as soon as it decodes, so a later failure leaves the slot partly
    // filled, still held at -unit.
    for (const auto& [field, number] : numbers) {
        const auto v = header_int(slot, field);
        if (!v) return decode_error;
        *number = *v;
    }
    if (slot.mfpadr <= 1) return {kMsgBadMfpadr, slot.mfpadr};
    if (slot.mfpmax <= 0) return {kMsgBadMfpmax, slot.mfpmax};
    // Both ends pass: 0 is a directory without arrays, mfpmax a full one.
    if (slot.mfpcur < 0 || slot.mfpcur > slot.mfpmax) return {kMsgBadMfpcur, slot.mfpcur};
    if (slot.mfpnxt <= slot.mfpadr) return {kMsgBadMfpnxt, slot.mfpnxt};
    const auto format = header_int(slot, header::kFormat);
    if (!format) return decode_error;
    slot.format = *format;
    return {};
}

// Reports a failure of initialisation under `routine` with no slot current.
void report_unselected(int& ierr, std::string_view routine, int value = kNoValueInt,
                       std::string_view text = kNoValueText) {
    state().current.slot = 0;
    QLREPT(ierr, routine, 0, value, text);
}

}  // namespace

void QLFNAM(std::string_view name, int unit, std::string& normalised) {
    const std::string work = text::padded(name, kLongestFileName);
    const std::string_view shifted = text::trim_left(work);
    if (!shifted.empty()) {
        normalised = std::string(text::trim_right(shifted));
        return;
    }
    // Adding 1000 and dropping the first digit keeps the leading zeros: unit 7 gives 1007, then
    // "007" and the name "qel007.qel".
    const std::string digits =
        unit >= 0 && unit <= 999 ? std::to_string(1000 + unit).substr(1) : text::int_field(unit, 3);
    normalised = "qel" + digits + ".qel";
}

void QLFIOP(const std::string& name, int unit, std::string_view status, int& ierr) {
    ierr = 0;
    LibraryState& s = state();
    // Units of 0 or below skip the look-up, since slots use 0 for free and negative numbers for
    // reserved; the range check below refuses them.
    if (unit > 0 && find_open_slot(unit) != 0) {
        ierr = kMsgUnitInUse;
        report_unselected(ierr, "QLFIOP");
        return;
    }
    // Looked for before connecting, so that a full table does not leave a connected file without a
    // slot.
    const int free_slot = find_free_slot();
    if (free_slot == 0) {
        ierr = kMsgTooManyFiles;
        report_unselected(ierr, "QLFIOP", kMaxOpenFiles);
        return;
    }
    const auto how = open_status(status);
    // Stays 22 when the status is not recognised or the unit lies outside 1 ... 99, so both are
    // reported like a failed connection.
    int rc = kInvalidArgument;
    if (how && unit >= 1 && unit <= 99) rc = platform::connect_unit(unit, name, *how);
    if (rc != 0) {
        ierr = kMsgCannotOpen;
        report_unselected(ierr, "QLFIOP", rc);
        return;
    }
    Slot& slot = s.slots[static_cast<std::size_t>(free_slot - 1)];
    // Unit 12 is held as -12 until QLIOLD has accepted the header; the failures above leave the
    // slot untouched.
    slot.unit = -unit;
    slot.open_stamp = QLDATE(1, 16);
}

void QLIOLD(int unit, int& ierr) {
    ierr = 0;
    LibraryState& s = state();
    const int index = find_any_slot(unit);
    if (index == 0 || s.slots[static_cast<std::size_t>(index - 1)].unit == unit) {
        ierr = index == 0 ? kMsgNotOpened : kMsgReinitialised;
        report_unselected(ierr, "QLIOLD");
        return;
    }
    Slot& slot = s.slots[static_cast<std::size_t>(index - 1)];
    // QLGKEY takes no unit and reads into the current slot, so the selection has to come first.
    s.current.slot = index;
    QLGKEY(ierr);
    if (ierr != 0) {
        report_unselected(ierr, "QLIOLD");
        return;
    }
    const Finding f = check_header(slot);
    if (f.message != 0) {
        ierr = f.message;
        report_unselected(ierr, "QLIOLD", f.value, f.text);
        return;
    }
    // Pages cached in this slot for an earlier file could otherwise pass for pages of this one.
    empty_page_buffers(slot);
    slot.history = kHistoryNone;
    slot.unit = unit;
    if (slot.format != kRunningSystem) {
        // With no data and a count of 0 nothing is converted; the call only checks the pair of
        // formats.
        QLCNVD({}, 0, "CK", slot.format, ierr);
        if (ierr != 0) {
            QLTRAC("QLIOLD");
            return;
        }
    }
    QLCVER(ierr);
    if (ierr != 0) report_unselected(ierr, "QLIOLD");
}

void QELOLD(int unit, std::string& name, int& ierr) {
    ierr = 0;
    std::string normalised;
    QLFNAM(name, unit, normalised);
    QLFIOP(normalised, unit, "OLD", ierr);
    if (ierr != 0) {
        QLTRAC("QELOLD");
        return;
    }
    // The caller's name changes only once the file is connected, and stays changed if the header
    // is then refused.
    name = normalised;
    QLIOLD(unit, ierr);
    if (ierr != 0) {
        QLTRAC("QELOLD");
        // A failed QLFIOP reserves nothing, so only a failed QLIOLD has a slot to give back.
        release_reserved(unit);
    }
}

}  // namespace qel::qellib
