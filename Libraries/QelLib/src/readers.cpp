// Reading arrays into the caller's buffer, and the directory inquiry.
#include <cstring>

#include "qellib_internal.hpp"

namespace qel::qellib {
namespace {

struct Reader {
    std::string_view routine;
    int type;
    std::string_view tag;
};

constexpr Reader kIntegers{"QELGIN", kInteger, "IN"};
constexpr Reader kReals{"QELGRE", kReal, "RE"};
constexpr Reader kDoubles{"QELGDP", kDouble, "DP"};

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
    if (slot.access == 2) {
        ierr = 1023;
    } else if (n > 0 && static_cast<std::size_t>(n) > capacity) {
        ierr = 1027;  // more elements than the caller's buffer holds
    }
    if (ierr != 0) {
        QLREPT(ierr, reader.routine, 0, kNoValueInt, kNoValueText);
        return;
    }
    const Request& r = state().current;
    const std::int64_t words = static_cast<std::int64_t>(n) * element_size(r.type) / 4;
    int address = r.address;
    FFILE(unit, kRead, address, buffer, words, ierr);
    if (ierr != 0) {
        QLIOER(ierr, reader.routine, 0, kRead);
        return;
    }
    QLHIST(kRead);
    QLCNVD(buffer, n, reader.tag, slot.format, ierr);
    if (ierr != 0) QLTRAC(reader.routine);
}

// Widens `n` reals at the start of `bytes` to doubles in place, last first,
// so that no real is overwritten before it has been read.
void QLWIDN(std::span<std::byte> bytes, int n) {
    for (int i = n - 1; i >= 0; --i) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * static_cast<std::size_t>(i), sizeof value);
        const double wide = value;
        std::memcpy(bytes.data() + 8 * static_cast<std::size_t>(i), &wide, sizeof wide);
    }
}

}  // namespace

void QELIFP(int unit, int number, int& address, int& type, int& allocated, int& stored,
            int& ierr) {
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

}  // namespace qel::qellib
