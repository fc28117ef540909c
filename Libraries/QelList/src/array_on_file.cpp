/*
 * Works out whether an array's stored elements lie inside the bytes of its file, from the address,
 * type and stored count that the directory inquiry gives. array_on_file takes the size of the
 * connected file and hands it to array_within, while callers that already hold a size call
 * array_within directly. locate_array also reports type, count and offset, and flags an overrun
 * instead of failing on it.
 */
#include <algorithm>
#include <array>

#include "qellib.hpp"
#include "qellist.hpp"
#include "record_file.hpp"

namespace qel::qellist {

namespace {

struct Entry {
    int address = 0, type = 0, allocated = 0, stored = 0;
};

std::optional<Entry> entry_of(int unit, std::int32_t number) {
    Entry e;
    int ierr = 0;
    qellib::QELIFP(unit, number, e.address, e.type, e.allocated, e.stored, ierr);
    if (ierr != 0 || e.address < 1) return std::nullopt;
    return e;
}

bool ends_within(const Entry& e, std::int64_t file_bytes) {
    // An unknown type code is measured as one word per element.
    const int bytes =
        qel_element_bytes(e.type) > 0 ? qel_element_bytes(e.type) : qellib::kWordBytes;
    // Widened to 64 bits before multiplying, then rounded up to whole words: with 4-byte words, 5
    // one-byte elements give (5 + 3) / 4 = 2.
    const std::int64_t words =
        (static_cast<std::int64_t>(e.stored) * bytes + qellib::kWordBytes - 1) / qellib::kWordBytes;
    return qellib::address_offset(e.address) + words * qellib::kWordBytes <= file_bytes;
}

}  // namespace

std::int64_t open_file_bytes(int unit) {
    const platform::RecordFile* file = platform::connected_unit(unit);
    return file == nullptr ? 0 : std::max<std::int64_t>(file->size_bytes(), 0);
}

bool array_on_file(int unit, std::int32_t number) {
    return array_within(unit, number, open_file_bytes(unit));
}

bool array_within(int unit, std::int32_t number, std::int64_t file_bytes) {
    const auto entry = entry_of(unit, number);
    return entry && ends_within(*entry, file_bytes);
}

std::optional<ArrayPlace> locate_array(int unit, std::int32_t number, std::int64_t file_bytes) {
    ArrayPlace place;
    std::array<char, kTypeNameLength> type_name{};
    int status = 0;
    GET_ARRINFO(unit, number, place.type, place.count, type_name, status);
    if (status != 0 || place.count < 0) return std::nullopt;
    // An empty array succeeds before its address is looked at, so an address below 1 fails only
    // arrays with elements.
    if (place.count == 0) return place;
    const auto entry = entry_of(unit, number);
    if (!entry) return std::nullopt;
    place.offset = qellib::address_offset(entry->address);
    place.beyond_end = !ends_within(*entry, file_bytes);
    return place;
}

}  // namespace qel::qellist
