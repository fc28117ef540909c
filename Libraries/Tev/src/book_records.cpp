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

struct GroupEntry {
    std::string_view word;
    std::int32_t code;
};
constexpr std::array<GroupEntry, 13> kGroups{{{"SKIP", 0},
                                              {"SCRA", 0},
                                              {"STRU", 1},
                                              {"REST", 2},
                                              {"POST", 3},
                                              {"S+RS", 4},
                                              {"RS+S", 4},
                                              {"S+PO", 5},
                                              {"PO+S", 5},
                                              {"CTRL", 11},
                                              {"GLOB", 13},
                                              {"EXCL", 50},
                                              {"-AR-", 51}}};

bool is_scratch(std::string_view group) {
    return text::padded(group, 4) == "SCRA";
}

bool structure_group(std::int32_t g) {
    return g == 1 || g == 11 || g == 13 || g == 50 || g == 51;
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

std::int32_t narrow_flag(std::string_view type) {
    return text::padded(type, 2) == "RE" ? 1 : 0;
}

}  // namespace

std::int32_t group_code_of(std::string_view group_word) {
    const std::string word = text::padded(group_word, 4);
    for (const GroupEntry& entry : kGroups) {
        if (entry.word == word) return entry.code;
    }
    return -1;
}

std::int32_t type_code_of(std::string_view type_word) {
    const std::string word = text::padded(type_word, 2);
    if (word == "IN") return 1;
    if (word == "SP") return 2;
    if (word == "DP" || word == "RE") return 3;
    return -1;
}

std::string_view group_word_of(std::int32_t code) {
    switch (code) {
        case 0:
            return "SKIP";
        case 1:
            return "STRU";
        case 2:
            return "REST";
        case 3:
            return "POST";
        case 4:
            return "S+RS";
        case 5:
            return "S+PO";
        case 11:
            return "CTRL";
        case 13:
            return "GLOB";
        case 50:
            return "EXCL";
        case 51:
            return "-AR-";
        default:
            return "????";
    }
}

std::string_view type_word_of(std::int32_t code, std::int32_t narrow) {
    switch (code) {
        case 1:
            return "IN";
        case 2:
            return "SP";
        case 3:
            return narrow != 0 ? "RE" : "DP";
        default:
            return "??";
    }
}

std::int32_t qel_number(const QelSeries& series, std::int32_t group_code, std::int32_t i1,
                        std::int32_t i2, std::int32_t i3, std::int32_t load_step) {
    const std::int64_t a = series.structure;
    const std::int64_t b = series.result;
    const std::int64_t c = series.restart;
    const std::int64_t base = series.base;
    if (a + b + c <= 0) return 0;
    std::int64_t number = 0;
    if (load_step >= 1) {
        const std::int64_t block = (b + c) * (static_cast<std::int64_t>(load_step) - 1);
        if (structure_group(group_code))
            number = base + i1;
        else if (group_code == 2 || group_code == 4)
            number = base + a + b + block + i3;
        else if (group_code == 3 || group_code == 5)
            number = base + a + block + i2;
    } else if (structure_group(group_code) || group_code == 4 || group_code == 5) {
        number = base + i1;
    }
    // Counts from a corrupt file can lead outside the numbers a file can hold.
    if (number < 1 || number > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(number);
}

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
    put(1, type_code);
    put(2, words_per_element);
    put(3, count);
    put(4, group_code);
    if (group_code > 0) {
        put(5, counters[0]);
        put(6, counters[1]);
        put(7, counters[2]);
    }
    put(8, narrow_flag(type));
    if (!is_scratch(group)) put(10, pointer);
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
    if (group_code > 0) {
        // A record from the file keeps its type, size, group and indices.
        put(3, count);
        put(10, pointer);
        return;
    }
    put(1, type_code);
    put(2, words_per_element);
    put(3, count);
    put(4, 0);
    put(8, narrow_flag(type));
    if (!is_scratch(group)) put(10, pointer);
}

namespace detail {

std::span<std::int32_t> book_array(WorkArray iwa, std::string_view name, std::int32_t pointer) {
    const std::int32_t count = DMSINF(iwa, name, 1, name_length(name));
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
