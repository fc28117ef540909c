#include <array>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace qel::qellist {

void GET_FTIMESTAMP(int unit, std::span<char, kTimestampLength> timestamp, int& status) {
    // Last-written stamp: year 77-80, month 81-82, day 83-84, hour 87-88,
    // minute 89-90, second 91-92; copied as they stand.
    std::array<char, 16> stamp{};
    int ierr = 0;
    qellib::QELHDR(unit, stamp, 77, 92, ierr);
    const std::string_view s(stamp.data(), stamp.size());
    std::string built;
    built.append(s.substr(0, 4)).append("-").append(s.substr(4, 2)).append("-");
    built.append(s.substr(6, 2)).append(" / ").append(s.substr(10, 2)).append("-");
    built.append(s.substr(12, 2)).append("-").append(s.substr(14, 2));
    text::put(timestamp, built);
    status = 0;
}

void GET_ARRAYBOUND(int unit, std::int32_t& highest, int& status) {
    std::array<char, 8> field{};
    int ierr = 0;
    qellib::QELHDR(unit, field, 133, 140, ierr);
    const auto value = text::read_int(std::string_view(field.data(), field.size()));
    highest = value.value_or(0);
    status = value ? 0 : -1;
}

}  // namespace qel::qellist
