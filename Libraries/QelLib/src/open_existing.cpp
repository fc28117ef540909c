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

std::optional<platform::OpenStatus> open_status(std::string_view status) {
    if (status == "OLD") return platform::OpenStatus::Old;
    if (status == "NEW") return platform::OpenStatus::New;
    if (status == "UNKNOWN") return platform::OpenStatus::Unknown;
    return std::nullopt;
}

struct Finding {
    int message = 0;
    int value = kNoValueInt;
    std::string text = std::string(kNoValueText);
};

// Applies the header rules in their order and stores the numbers into the
// slot; the first rule broken gives its message and value.
Finding check_header(Slot& slot) {
    const Finding decode_error{1064, kDecodeErrorCode};
    if (header_field(slot, 1, 8) != "QELLIB  ") return {1020};
    const auto version = header_int(slot, 9, 4);
    if (!version || !header_int(slot, 13, 4)) return decode_error;
    if (*version > kVersion) return {1029, kNoValueInt, std::to_string(*version)};
    const auto read_key = header_int(slot, 109, 4);
    const auto write_key = header_int(slot, 113, 4);
    if (!read_key || !write_key) return decode_error;
    slot.access = (*read_key == 0 ? 1 : 0) + (*write_key == 0 ? 2 : 0);
    const int firsts[] = {117, 125, 133, 141, 149, 157, 161};
    const int widths[] = {8, 8, 8, 8, 8, 4, 8};
    int* numbers[] = {&slot.mfpadr,      &slot.mfpmax,      &slot.mfpcur, &slot.mfpnxt,
                      &slot.reallocated, &slot.consistency, &slot.mfplen};
    for (int i = 0; i < 7; ++i) {
        const auto v = header_int(slot, firsts[i], widths[i]);
        if (!v) return decode_error;
        *numbers[i] = *v;
    }
    if (slot.mfpadr <= 1) return {1060, slot.mfpadr};
    if (slot.mfpmax <= 0) return {1061, slot.mfpmax};
    if (slot.mfpcur < 0 || slot.mfpcur > slot.mfpmax) return {1062, slot.mfpcur};
    if (slot.mfpnxt <= slot.mfpadr) return {1063, slot.mfpnxt};
    const auto format = header_int(slot, 57, 4);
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
    const std::string work = text::padded(name, 255);
    const std::string_view shifted = text::trim_left(work);
    if (!shifted.empty()) {
        normalised = std::string(text::trim_right(shifted));
        return;
    }
    const std::string digits =
        unit >= 0 && unit <= 999 ? std::to_string(1000 + unit).substr(1) : text::int_field(unit, 3);
    normalised = "qel" + digits + ".qel";
}

void QLFIOP(const std::string& name, int unit, std::string_view status, int& ierr) {
    ierr = 0;
    LibraryState& s = state();
    if (unit > 0 && find_open_slot(unit) != 0) {
        ierr = 1037;
        report_unselected(ierr, "QLFIOP");
        return;
    }
    const int free_slot = find_free_slot();
    if (free_slot == 0) {
        ierr = 1038;
        report_unselected(ierr, "QLFIOP", kMaxOpenFiles);
        return;
    }
    const auto how = open_status(status);
    int rc = kInvalidArgument;
    if (how && unit >= 1 && unit <= 99) rc = platform::connect_unit(unit, name, *how);
    if (rc != 0) {
        ierr = 1034;
        report_unselected(ierr, "QLFIOP", rc);
        return;
    }
    Slot& slot = s.slots[static_cast<std::size_t>(free_slot - 1)];
    slot.unit = -unit;
    slot.open_stamp = QLDATE(1, 16);
}

void QLIOLD(int unit, int& ierr) {
    ierr = 0;
    LibraryState& s = state();
    const int index = find_any_slot(unit);
    if (index == 0 || s.slots[static_cast<std::size_t>(index - 1)].unit == unit) {
        ierr = index == 0 ? 1022 : 1039;
        report_unselected(ierr, "QLIOLD");
        return;
    }
    Slot& slot = s.slots[static_cast<std::size_t>(index - 1)];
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
    empty_page_buffers(slot);
    slot.history = 0;
    slot.unit = unit;
    if (slot.format != kRunningSystem) {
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
    name = normalised;
    QLIOLD(unit, ierr);
    if (ierr != 0) {
        QLTRAC("QELOLD");
        release_reserved(unit);
    }
}

}  // namespace qel::qellib
