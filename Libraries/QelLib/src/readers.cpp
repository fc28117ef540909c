// Reading arrays into the caller's buffer, and the directory inquiry.
#include <algorithm>
#include <cstring>

#include "file_table.hpp"
#include "qellib_internal.hpp"

namespace qel::qellib {
namespace {

constexpr std::int64_t kSliceWords = std::int64_t{1} << 16;  // 256 KiB

struct Reader {
    std::string_view routine;
    int type;
    std::string_view tag;
};

constexpr Reader kIntegers{"QELGIN", kInteger, "IN"};
constexpr Reader kReals{"QELGRE", kReal, "RE"};
constexpr Reader kDoubles{"QELGDP", kDouble, "DP"};

// Reads are refused only when the read key is set and the write key is not.
bool read_locked(const Slot& slot) {
    return slot.access == kWriteAccess;
}

// Reads `n` elements straight into `buffer`, which holds `capacity` elements.
void read_array(const Reader& reader, std::span<std::byte> buffer, std::size_t capacity, int n,
                int number, int unit, int& ierr) {
    ierr = 0;
    QLFNFP(unit, number, reader.type, n, kRead, ierr);
    if (ierr != 0) {
        QLTRAC(reader.routine);
        return;
    }
    const Slot& slot = *current_slot();
    if (read_locked(slot)) {
        ierr = kMsgReadLocked;
    } else if (n > 0 && static_cast<std::size_t>(n) > capacity) {
        ierr = kMsgTooManyElements;  // more elements than the caller's buffer holds
    }
    if (ierr != 0) {
        QLREPT(ierr, reader.routine, 0, kNoValueInt, kNoValueText);
        return;
    }
    const Request& r = state().current;
    const int size = qel_element_bytes(r.type);
    const std::int64_t words = static_cast<std::int64_t>(n) * size / 4;
    // Data that must be byte-reversed is read in slices that are reversed
    // while they are still in the processor cache, instead of a second pass
    // over the whole buffer.
    const bool slices = swaps_bytes(slot.format) && words > kSliceWords;
    const std::int64_t step = slices ? kSliceWords : words;
    int address = r.address;
    for (std::int64_t done = 0; done < words || done == 0; done += step) {
        const std::int64_t now = std::min(step, words - done);
        const auto part = buffer.subspan(static_cast<std::size_t>(done) * 4);
        FFILE(unit, kRead, address, part, now, ierr);
        if (ierr != 0) {
            QLIOER(ierr, reader.routine, 0, kRead);
            return;
        }
        if (slices) swap_elements(part, now * 4 / size, size);
        if (now <= 0) break;
    }
    QLHIST(kRead);
    if (slices) return;
    QLCNVD(buffer, n, reader.tag, slot.format, ierr);
    if (ierr != 0) QLTRAC(reader.routine);
}

// Widens `n` reals at the start of `bytes` to doubles in place, last first,
// so that no real is overwritten before it has been read.
void QLWIDN(std::span<std::byte> bytes, int n) {
    for (int i = n - 1; i >= 0; --i) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * static_cast<std::size_t>(i), sizeof value);
        const auto wide = static_cast<double>(value);
        std::memcpy(bytes.data() + 8 * static_cast<std::size_t>(i), &wide, sizeof wide);
    }
}

}  // namespace

void QELIFP(int unit, int number, int& address, int& type, int& allocated, int& stored, int& ierr) {
    ierr = 0;
    QLFNFP(unit, number, kNoValueInt, kNoValueInt, kInquire, ierr);
    if (ierr != 0) {
        QLTRAC("QELIFP");
        return;
    }
    const Request& r = state().current;
    address = r.address;
    type = r.type;
    allocated = r.allocated;
    stored = r.stored;
}

void QELGIN(std::span<std::int32_t> buffer, int n, int number, int unit, int& ierr) {
    read_array(kIntegers, std::as_writable_bytes(buffer), buffer.size(), n, number, unit, ierr);
}

void QELGRE(std::span<float> buffer, int n, int number, int unit, int& ierr) {
    read_array(kReals, std::as_writable_bytes(buffer), buffer.size(), n, number, unit, ierr);
}

void QELGDP(std::span<double> buffer, int n, int number, int unit, int& ierr) {
    read_array(kDoubles, std::as_writable_bytes(buffer), buffer.size(), n, number, unit, ierr);
}

void QELGRD(std::span<double> buffer, int n, int number, int unit, int& ierr) {
    // The reals land in the first half of the caller's doubles.
    const auto bytes = std::as_writable_bytes(buffer);
    read_array(kReals, bytes, buffer.size(), n, number, unit, ierr);
    if (ierr != 0) {
        QLTRAC("QELGRD");
        return;
    }
    QLWIDN(bytes, n);
}

std::optional<ReadRules> read_rules(int unit) {
    const int index = find_open_slot(unit);
    if (index == 0) return std::nullopt;
    const Slot& slot = state().slots[static_cast<std::size_t>(index - 1)];
    return ReadRules{slot.format, swaps_bytes(slot.format), read_locked(slot)};
}

}  // namespace qel::qellib
