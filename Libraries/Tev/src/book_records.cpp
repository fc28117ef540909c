// Key records: group and type words, the QEL-number rule, ARINFO and ARUPDA.
#include <array>
#include <limits>
#include <string>

#include "book.hpp"
#include "book_detail.hpp"
#include "names.hpp"
#include "units.hpp"

namespace qel::tev {

using detail::key_index;
using detail::set_element;

namespace {

// Translates group and type words to and from the integer codes kept in key records, turns a
// record's series indices into a QEL number, and writes or updates the records themselves. ARINFO
// and ARUPDA both decode their two words first and return before touching the keys when either is
// unknown. Their writes then go through key_index and set_element, so a record number or word
// outside the array changes nothing. The span helpers at the end give the other AR operations
// access to the book-keeping arrays.
struct GroupEntry {
    std::string_view word;
    std::int32_t code;
};
// The first word of a code is the one handed back for it.
constexpr std::array<GroupEntry, 13> kGroups{{{"SKIP", kWorkingGroup},
                                              {"SCRA", kWorkingGroup},
                                              {"STRU", kStructureGroup},
                                              {"REST", kRestartGroup},
                                              {"POST", kResultGroup},
                                              {"S+RS", kStructureRestartGroup},
                                              {"RS+S", kStructureRestartGroup},
                                              {"S+PO", kStructureResultGroup},
                                              {"PO+S", kStructureResultGroup},
                                              {"CTRL", kControlGroup},
                                              {"GLOB", kGlobalGroup},
                                              {"EXCL", kExclusiveGroup},
                                              {"-AR-", kBookGroup}}};

// SKIP and SCRA share code 0, so only the word can tell a scratch array apart. ARINFO and ARUPDA
// need this to leave the pointer word of a scratch array as it was.
bool is_scratch(std::string_view group) {
    return text::padded(group, 4) == "SCRA";
}

// Prints the rejection of an unknown type or group word.
void report_unknown(int unit, std::string_view routine, std::string_view what,
                    std::string_view word) {
    report_ar_heading(unit, routine);
    detail::report_line(unit, "      ", std::string(what) + std::string(word));
    detail::report_line(unit, "      ", "LEAVING " + std::string(routine));
    detail::report_empty(unit, 3);
}

// Decodes the type and group words; false (reported, status -1) when unknown.
bool decode_words(std::string_view routine, std::string_view group, std::string_view type, int unit,
                  std::int32_t& status, std::int32_t& type_code, std::int32_t& group_code) {
    // The type is checked first, so when both words are unknown only the type is reported. A
    // failure sets status to -1 outright; success leaves it unchanged.
    type_code = type_code_of(type);
    if (type_code < 0) {
        report_unknown(unit, routine, "UNKNOWN ARRAY-TYPE:", type);
        status = -1;
        return false;
    }
    group_code = group_code_of(group);
    if (group_code < 0) {
        report_unknown(unit, routine, "UNKNOWN STORE-INFO:", group);
        status = -1;
        return false;
    }
    return true;
}

// RE and DP share type code 3. This flag is what lets type_word_of give RE back later.
std::int32_t narrow_flag(std::string_view type) {
    return text::padded(type, 2) == "RE" ? 1 : 0;
}

}  // namespace

std::int32_t group_code_of(std::string_view group_word) {
    const std::string word = text::padded(group_word, 4);
    for (const GroupEntry& entry : kGroups) {
        if (entry.word == word) return entry.code;
    }
    // Failure must be negative, because 0 is a valid code for the working group.
    return -1;
}

std::int32_t type_code_of(std::string_view type_word) {
    const std::string word = text::padded(type_word, 2);
    if (word == "IN") return kIntegerKey;
    if (word == "SP") return kSingleKey;
    if (word == "DP" || word == "RE") return kDoubleKey;
    return -1;
}

// The mapping back loses detail: code 0 gives SKIP even for an array booked as SCRA, and code 4
// gives S+RS even for RS+S.
std::string_view group_word_of(std::int32_t code) {
    for (const GroupEntry& entry : kGroups) {
        if (entry.code == code) return entry.word;
    }
    return "????";
}

std::string_view type_word_of(std::int32_t code, std::int32_t narrow) {
    switch (code) {
        case kIntegerKey:
            return "IN";
        case kSingleKey:
            return "SP";
        case kDoubleKey:
            return narrow != 0 ? "RE" : "DP";
        default:
            return "??";
    }
}

// Example with A=10, B=4, C=3, base 100 and load step 2: the block offset is 7, so result index 2
// gives 100+10+7+2 = 119 and restart index 1 gives 100+10+4+7+1 = 122. Structure index 5 gives
// 105. Below load step 1 only groups with a structure copy have a number; the working group never
// has one.
std::int32_t qel_number(const QelSeries& series, std::int32_t group_code, std::int32_t i1,
                        std::int32_t i2, std::int32_t i3, std::int32_t load_step) {
    // Widened to 64 bits so that large counts and load steps cannot overflow before the range
    // check at the end.
    const std::int64_t a = series.structure;
    const std::int64_t b = series.result;
    const std::int64_t c = series.restart;
    const std::int64_t base = series.base;
    if (a + b + c <= 0) return 0;
    std::int64_t number = 0;
    if (load_step >= 1) {
        // Per load step: B result arrays, then C restart arrays, after the
        // structure series. Arrays of both series take their per-step copy.
        const std::int64_t block = (b + c) * (static_cast<std::int64_t>(load_step) - 1);
        // Groups 4 and 5 also belong to the structure series, so the per-step tests must come
        // before the structure test.
        if (in_restart_series(group_code))
            number = base + a + b + block + i3;
        else if (in_result_series(group_code))
            number = base + a + block + i2;
        else if (in_structure_series(group_code))
            number = base + i1;
    } else if (in_structure_series(group_code)) {
        number = base + i1;
    }
    // Counts from a corrupt file can lead outside the numbers a file can hold.
    if (number < 1 || number > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(number);
}

// Word j of record k lands at (k-1)*record_length + j; with length 10, the count of record 3 is
// element 23. The counters are only read here, so the caller must have advanced them beforehand.
void ARINFO(std::span<std::int32_t> keys, std::int32_t k, std::string_view group,
            std::string_view type, std::int32_t count, std::int32_t words_per_element,
            std::int32_t record_length, std::span<const std::int32_t, 3> counters,
            std::int32_t pointer, int unit, std::int32_t& status) {
    std::int32_t type_code = 0;
    std::int32_t group_code = 0;
    if (!decode_words("ARINFO", group, type, unit, status, type_code, group_code)) return;
    auto put = [&](std::int64_t j, std::int32_t value) {
        set_element(keys, key_index(k, j, record_length), value);
    };
    put(keyword::kTypeCode, type_code);
    put(keyword::kWordsPerElement, words_per_element);
    put(keyword::kCount, count);
    put(keyword::kGroupCode, group_code);
    // Working arrays belong to no series, so their index words are not written.
    if (group_code > 0) {
        put(keyword::kStructureIndex, counters[0]);
        put(keyword::kResultIndex, counters[1]);
        put(keyword::kRestartIndex, counters[2]);
    }
    put(keyword::kNarrow, narrow_flag(type));
    if (!is_scratch(group)) put(keyword::kPointer, pointer);
}

void ARUPDA(std::span<std::int32_t> keys, std::int32_t k, std::string_view group,
            std::string_view type, std::int32_t count, std::int32_t words_per_element,
            std::int32_t record_length, std::int32_t pointer, int unit, std::int32_t& status) {
    std::int32_t type_code = 0;
    std::int32_t group_code = 0;
    if (!decode_words("ARUPDA", group, type, unit, status, type_code, group_code)) return;
    auto put = [&](std::int64_t j, std::int32_t value) {
        set_element(keys, key_index(k, j, record_length), value);
    };
    // The branch follows the group passed in, not the one stored in the record.
    if (group_code > 0) {
        // A record from the file keeps its type, size, group and indices.
        put(keyword::kCount, count);
        put(keyword::kPointer, pointer);
        return;
    }
    // Index words 5 to 7 keep their old values, which does no harm because qel_number gives 0 for
    // the working group.
    put(keyword::kTypeCode, type_code);
    put(keyword::kWordsPerElement, words_per_element);
    put(keyword::kCount, count);
    put(keyword::kGroupCode, kWorkingGroup);
    put(keyword::kNarrow, narrow_flag(type));
    if (!is_scratch(group)) put(keyword::kPointer, pointer);
}

namespace detail {

// For callers holding only a pointer: the element count comes from the data manager, under the
// name without trailing blanks.
std::span<std::int32_t> book_array(WorkArray iwa, std::string_view name, std::int32_t pointer) {
    return counted_array(iwa, pointer, DMSINF(iwa, name, kInfoCount, name_length(name)));
}

std::span<std::int32_t> counted_array(WorkArray iwa, std::int32_t pointer, std::int32_t count) {
    // With an empty span, element reads 0 and set_element drops the write, so callers using them
    // need no separate check.
    if (pointer <= 0 || count <= 0) return {};
    return iwa.ints(pointer, count);
}

void report_line(int unit, std::string_view indent, std::string_view text) {
    std::string record(indent);
    record += text;
    platform::unit_write(unit, record);
}

void report_empty(int unit, int count) {
    for (int i = 0; i < count; ++i) platform::unit_write(unit, "");
}

}  // namespace detail
}  // namespace qel::tev
