/*
 * Reads single fields of the file header as text and converts them for callers: the last-written
 * stamp is repunctuated, the highest array number decoded to an integer.
 */
#include <array>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace qel::qellist {

void GET_FTIMESTAMP(int unit, std::span<char, kTimestampLength> timestamp, int& status) {
    // The last-written stamp "YYYYMMDD  hhmmss", its fields copied as they stand.
    constexpr qellib::HeaderField kStamp = qellib::header::kWritten;
    std::array<char, kStamp.width> stamp{};
    int ierr = 0;
    qellib::QELHDR(unit, stamp, kStamp.first, kStamp.last(), ierr);
    const std::string_view s(stamp.data(), stamp.size());
    std::string built;
    // The stamp is cut by fixed offsets: 0 to 7 hold the date, 8 and 9 the two blanks, and 10 to
    // 15 the time. No digit is checked.
    built.append(s.substr(0, 4)).append("-").append(s.substr(4, 2)).append("-");
    built.append(s.substr(6, 2)).append(" / ").append(s.substr(10, 2)).append("-");
    built.append(s.substr(12, 2)).append("-").append(s.substr(14, 2));
    text::put(timestamp, built);
    status = 0;
}

void GET_ARRAYBOUND(int unit, std::int32_t& highest, int& status) {
    constexpr qellib::HeaderField kMfpcur = qellib::header::kMfpcur;
    std::array<char, kMfpcur.width> field{};
    int ierr = 0;
    qellib::QELHDR(unit, field, kMfpcur.first, kMfpcur.last(), ierr);
    const auto value = text::read_int(std::string_view(field.data(), field.size()));
    // Callers that loop up to this number can ignore the status, since an undecodable field gives
    // 0 and so no passes.
    highest = value.value_or(0);
    status = value ? 0 : -1;
}

}  // namespace qel::qellist
