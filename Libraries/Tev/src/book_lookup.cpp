// Finding booked arrays by name: ARPOIN, ARGTIP, ARNUMB and ARKEYS.
#include <span>
#include <string>

#include "book.hpp"
#include "book_detail.hpp"
#include "control_area.hpp"
#include "names.hpp"

namespace qel::tev {

using detail::element;
using detail::error_counted;
using detail::key_index;
using detail::name_length;

namespace {

// ARPOIN and ARGTIP: the element pointer of a booked array. Returns false
// (status -1) for an array that was never booked or is released, with the
// lines printed on `unit`; a negative error counter afterwards decreases the
// status but still gives the pointer found.
// `count` (when given) receives the array's element count.
bool booked_pointer(WorkArray iwa, std::string_view routine, std::string_view name, int unit,
                    std::int32_t& pointer, std::int32_t& status, std::int32_t* count = nullptr) {
    const std::int32_t length = name_length(name);
    const ArrayInfo info = array_info(iwa, name, length);
    const std::int32_t n = info.count;
    const std::int32_t w = info.words_per_element;
    const std::int32_t a = info.address;
    if ((n == 0 && w == kMarkerWords) || a == 0) {
        report_ar_heading(unit, routine);
        detail::report_empty(unit, 1);
        const char* what = a == 0 && !(n == 0 && w == kMarkerWords) ? "*** Array is released   : "
                                                                    : "*** Array not allocated : ";
        detail::report_line(unit, "  ", what + std::string(name));
        detail::report_empty(unit, 2);
        status = -1;
        return false;
    }
    pointer = info.known ? pointer_of_number(iwa, info.number, name, 0, length)
                         : DMSPTR(iwa, name, 0, length);
    if (count != nullptr) *count = n;
    if (error_counted(iwa)) {
        report_ar_heading(unit, routine);
        detail::decrease(status);
    }
    return true;
}

constexpr std::string_view kArpoin = "ARPOIN";

// ARPOIN's look-up, giving the booked array as its elements. The look-up's
// count is the one book_array would find: giving an array storage changes no
// count.
std::span<std::int32_t> arpoin_array(WorkArray iwa, std::string_view name, int unit,
                                     std::int32_t& status) {
    std::int32_t pointer = 0;
    std::int32_t count = 0;
    booked_pointer(iwa, kArpoin, name, unit, pointer, status, &count);
    return detail::counted_array(iwa, pointer, count);
}

}  // namespace

void ARPOIN(WorkArray iwa, std::string_view name, std::int32_t& pointer, int unit,
            std::int32_t& status) {
    booked_pointer(iwa, kArpoin, name, unit, pointer, status);
}

std::int32_t ARGTIP(WorkArray iwa, std::string_view name, int unit, std::int32_t& status) {
    std::int32_t pointer = 0;
    booked_pointer(iwa, "ARGTIP", name, unit > 5 ? unit : 0, pointer, status);
    return pointer;
}

void ARNUMB(WorkArray iwa, std::string_view name, std::int32_t& number, int unit,
            std::int32_t& status) {
    number = DMSNUM(iwa, name, 0, name_length(name));
    if (error_counted(iwa)) {
        report_ar_heading(unit, "ARNUMB");
        detail::decrease(status);
    }
}

void ARKEYS(WorkArray iwa, std::string_view name, std::int32_t load_step,
            std::int32_t& qel_number_out, KeyRecord& keys_out, int unit, std::int32_t& status) {
    std::int32_t own = 0;
    std::int32_t k = 0;
    ARNUMB(iwa, name, k, unit, own);
    std::span<std::int32_t> numqel;
    std::span<std::int32_t> keys;
    // A name the data manager does not know has no key record.
    if (own == 0 && k != 0) {
        numqel = arpoin_array(iwa, kNumqel, unit, own);
        keys = arpoin_array(iwa, kKeyqel, unit, own);
    }
    if (own < 0 || k == 0) {
        report_ar_heading(unit, "ARKEYS");
        detail::decrease(status);
        qel_number_out = 0;
        return;
    }
    const std::int32_t rl = element(numqel, numqel::kRecordLength);
    auto word = [&](std::int64_t j) { return element(keys, key_index(k, j, rl)); };
    KeyRecord record;
    record.type_code = word(keyword::kTypeCode);
    record.words_per_element = word(keyword::kWordsPerElement);
    record.count = word(keyword::kCount);
    record.group_code = word(keyword::kGroupCode);
    record.structure_index = word(keyword::kStructureIndex);
    record.result_index = word(keyword::kResultIndex);
    record.restart_index = word(keyword::kRestartIndex);
    record.narrow = word(keyword::kNarrow);
    record.group_word = group_word_of(record.group_code);
    record.type_word = type_word_of(record.type_code, record.narrow);
    const QelSeries series{
        element(numqel, numqel::kStructureRecords), element(numqel, numqel::kResultRecords),
        element(numqel, numqel::kRestartRecords), element(numqel, numqel::kBase)};
    qel_number_out = qel_number(series, record.group_code, record.structure_index,
                                record.result_index, record.restart_index, load_step);
    keys_out = std::move(record);
}

}  // namespace qel::tev
