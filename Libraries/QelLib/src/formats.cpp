// Computer systems, storage formats and the byte-order conversion of data.
#include <cstring>
#include <utility>

#include "byte_swap.hpp"
#include "fixed_text.hpp"
#include "qellib_internal.hpp"

namespace qel::qellib {
namespace {

// Indexed by system code minus one, so the blank entries must stay to keep the later codes in
// place.
constexpr const char* kSystemNames[] = {
    "",                             // 1
    "",                             // 2
    "",                             // 3
    "Apollo / UNIX",                // 4
    "DECstation / Ultrix",          // 5
    "VAXstation / Ultrix",          // 6
    "HP MC-68xxx / HP-UX",          // 7
    "HP PA-Risc / HP-UX",           // 8
    "CRAY / Unicos",                // 9
    "IBM Powerstation / AIX",       // 10
    "Sun SPARC / SunOS",            // 11
    "Silicon Graphics / IRIX",      // 12
    "CRAY T3E / UnicosMk",          // 13
    "PC / DIGITAL Visual Fortran",  // 14
    "LINUX i386",                   // 15
};

enum class ByteOrder { None, Little, Big };

// Codes that have a name but no case here, such as 7 or 11, give None, and QLCNVD then refuses
// their data.
ByteOrder byte_order(int code) {
    switch (code) {
        case 5:
        case 14:
        case 15:
            return ByteOrder::Little;
        case 8:
        case 12:
            return ByteOrder::Big;
        default:
            return ByteOrder::None;
    }
}

// Gives the size of the unit to reverse, so for CO the count must be in 4-byte pieces. Zero marks
// an unknown tag.
int tag_size(std::string_view tag) {
    if (tag == "IN" || tag == "RE" || tag == "CO") return 4;
    if (tag == "DP") return 8;
    return 0;
}

// Swaps from both ends towards the middle, so with size 3 the middle byte stays put. A size of 0
// would wrap the end index; swap_elements admits 2 to 8 only.
void swap_any(std::byte* p, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i) {
        std::byte* e = p + size * i;
        for (std::size_t a = 0, b = size - 1; a < b; ++a, --b) std::swap(e[a], e[b]);
    }
}

}  // namespace

// Codes outside 1 to 15 give a blank name instead of indexing past the table.
std::string system_name(int code) {
    const bool named = code >= 1 && code <= 15;
    return text::padded(named ? kSystemNames[code - 1] : "", 40);
}

bool stores_big_endian(int format) {
    return byte_order(format) == ByteOrder::Big;
}

// False both when the orders agree and when the file's order is unknown, so it does not tell
// whether a format is readable.
bool swaps_bytes(int file_format) {
    const ByteOrder file = byte_order(file_format);
    return file != ByteOrder::None && file != byte_order(kRunningSystem);
}

// Returns 0, -1 for a count that is negative or exceeds the data, or -2 for an unsupported size.
// Nothing is changed on failure.
int swap_elements(std::span<std::byte> data, std::int64_t count, int size) {
    if (count < 0) return -1;
    if (size < 2 || size > 8) return -2;
    // Dividing the data size avoids the overflow that multiplying a huge count could cause. The
    // size check above must come first to rule out division by zero.
    if (count > static_cast<std::int64_t>(data.size() / static_cast<std::size_t>(size))) return -1;
    const auto n = static_cast<std::size_t>(count);
    if (size == 4) {
        reverse_bytes4(data.data(), n);
    } else if (size == 8) {
        reverse_bytes8(data.data(), n);
    } else {
        swap_any(data.data(), n, static_cast<std::size_t>(size));
    }
    return 0;
}

// Converts in place and reports formats it cannot handle. Data in the running format returns at
// once, before byte orders are looked at.
void QLCNVD(std::span<std::byte> data, std::int64_t count, std::string_view tag, int file_format,
            int& ierr) {
    ierr = 0;
    if (file_format == kRunningSystem) return;
    const ByteOrder running = byte_order(kRunningSystem);
    const ByteOrder file = byte_order(file_format);
    if (running == ByteOrder::None || file == ByteOrder::None) {
        ierr = kMsgCannotReadFormat;
        QLREPT(ierr, "QLCNVD", 0, kNoValueInt, system_name(file_format));
        return;
    }
    if (running == file) return;
    const int size = tag_size(tag);
    // An unknown tag leaves the data as it is, without an error.
    if (size == 0) return;
    ierr = swap_elements(data, count, size);
    if (ierr != 0) QLTRAC("QLCNVD");
}

// Unlike QLCNVD, this reports no message and only returns whether the type and count were
// acceptable.
bool to_running_order(std::span<std::byte> data, std::int64_t count, int type, int format) {
    if (type != kInteger && type != kReal && type != kDouble) return false;
    // The count is checked even when no swap is needed, so a bad count fails whatever the file
    // format.
    if (!swaps_bytes(format))
        return count >= 0 &&
               count <= static_cast<std::int64_t>(data.size()) / qel_element_bytes(type);
    return swap_elements(data, count, qel_element_bytes(type)) == 0;
}

}  // namespace qel::qellib
