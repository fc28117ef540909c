#include <algorithm>

#include "qellib.hpp"
#include "qellist.hpp"
#include "record_file.hpp"

namespace qel::qellist {

std::int64_t open_file_bytes(int unit) {
    const platform::RecordFile* file = platform::connected_unit(unit);
    return file == nullptr ? 0 : std::max<std::int64_t>(file->size_bytes(), 0);
}

bool array_on_file(int unit, std::int32_t number) {
    return array_within(unit, number, open_file_bytes(unit));
}

bool array_within(int unit, std::int32_t number, std::int64_t file_bytes) {
    int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
    qellib::QELIFP(unit, number, address, type, allocated, stored, ierr);
    if (ierr != 0 || address < 1) return false;
    // An unknown type code is measured as one word per element.
    const int bytes = qel_element_bytes(type) > 0 ? qel_element_bytes(type) : qellib::kWordBytes;
    const std::int64_t words =
        (static_cast<std::int64_t>(stored) * bytes + qellib::kWordBytes - 1) / qellib::kWordBytes;
    const std::int64_t end =
        static_cast<std::int64_t>(address - 1) * qellib::kRecordBytes + words * qellib::kWordBytes;
    return end <= file_bytes;
}

}  // namespace qel::qellist
