/*
 * Reads a structure parameter by name from data in one of two layouts, told apart by the sign of
 * the first word. Zero or positive means the fixed table; negative means a directory of packed
 * names inside the same data, which IDXIST searches. In both layouts the index found is itself the
 * word number of the value in the structure data.
 */
#include <optional>
#include <utility>

#include "fixed_text.hpp"
#include "recall.hpp"
#include "units.hpp"

namespace qel::recall {
namespace {

// Directory words (1-based as in the structure data) and the first identifier.
constexpr std::size_t kDirUnit = 2;
constexpr std::size_t kDirCount = 3;
constexpr std::size_t kDirCaseOption = 4;
constexpr std::size_t kDirSilent = 5;
constexpr std::size_t kDirHeaderWords = 5;

// Word `j` (1-based) of `words`, or nothing when it lies outside.
std::optional<std::int32_t> word(std::span<const std::int32_t> words, std::int64_t j) {
    if (j < 1 || j > static_cast<std::int64_t>(words.size())) return std::nullopt;
    return words[static_cast<std::size_t>(j - 1)];
}

// Packs an identifier as an array name, without any message; nothing when a
// character lies outside "!" ... "~".
std::optional<std::pair<std::int32_t, std::int32_t>> pack_identifier(std::string_view name) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t scale = 1000000;
    // Each character takes two decimal digits (code - 30, so 3 to 96), four characters to a word,
    // left aligned: "NEL" gives 48, 39, 46 and so first = 48394600, second = 0.
    for (std::size_t i = 0; i < name.size() && i < kNameLength; ++i) {
        const int c = static_cast<unsigned char>(name[i]);
        if (c < 33 || c > 126) return std::nullopt;
        (i < 4 ? first : second) += (c - 30) * scale;
        scale = (i == 3) ? 1000000 : scale / 100;
    }
    return std::make_pair(first, second);
}

void report_illegal_identifier(int unit, std::string_view shown) {
    using platform::unit_write;
    unit_write(unit, "");
    unit_write(unit, "  *** ERROR IN IDXIST  ***");
    unit_write(unit, "");
    unit_write(unit, std::string("    Illegal Identifier : ").append(shown));
}

void report_missing_parameter(int unit, std::string_view identifier) {
    using platform::unit_write;
    unit_write(unit, "");
    unit_write(unit, "  *** ERROR IN GTSTRU ***");
    unit_write(unit, std::string("      PARAMETER NOT FOUND:").append(identifier));
    unit_write(unit, "      LEAVING GTSTRU");
    for (int i = 0; i < 3; ++i) unit_write(unit, "");
}

// A negative length gives empty text instead of wrapping to a huge size.
std::string_view first_chars(std::string_view text, int length) {
    return text.substr(0, static_cast<std::size_t>(std::max(0, length)));
}

}  // namespace

int IDXIST(std::span<const std::int32_t> directory, std::string_view identifier,
           int identifier_length) {
    const std::string_view id = first_chars(identifier, identifier_length);
    // The directory names the unit for its own error messages; a missing word or one below 1
    // selects standard output.
    const int unit_word = word(directory, kDirUnit).value_or(0);
    const int unit = unit_word < 1 ? platform::kStandardOutput : unit_word;
    std::string& field = recall_state().identifier_field;

    const int last = LENTRM(id, static_cast<int>(id.size()));
    if (last == 0) {
        report_illegal_identifier(unit, "");
        return 0;
    }
    if (last > static_cast<int>(kNameLength)) {
        report_illegal_identifier(unit, id.substr(0, static_cast<std::size_t>(last)));
        return 0;
    }
    // Leading blanks are dropped after the length test, so they count towards the eight
    // characters: two blanks and seven letters give last = 9 and are refused.
    const std::size_t first = id.find_first_not_of(' ');
    text::put(field, id.substr(first, static_cast<std::size_t>(last) - first));
    if (word(directory, kDirCaseOption).value_or(0) == 1) {
        for (char& c : field) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const auto packed = pack_identifier(text::trim_right(field));
    if (!packed) {
        report_illegal_identifier(unit, text::trim_right(field));
        return 0;
    }
    // Only identifiers the directory really holds are compared.
    const std::int64_t held =
        (static_cast<std::int64_t>(directory.size()) - static_cast<std::int64_t>(kDirHeaderWords)) /
        2;
    // Capping the stated count keeps the dereferences below valid. A directory of 12 words holds
    // (12 - 5) / 2 = 3 pairs, and i = 3 reads words 10 and 11. A negative count skips the loop.
    const std::int64_t count = std::min<std::int64_t>(word(directory, kDirCount).value_or(0), held);
    for (std::int64_t i = 1; i <= count; ++i) {
        if (*word(directory, 2 * i + 4) == packed->first &&
            *word(directory, 2 * i + 5) == packed->second) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::int32_t GTSTRU(std::span<const std::int32_t> mstru, std::string_view identifier,
                    int print_unit, int& status, int identifier_length) {
    const std::string_view id = first_chars(identifier, identifier_length);
    const auto s1 = word(mstru, 1);
    if (!s1) return 0;
    if (*s1 >= 0) {
        const int p = fixed_identifier_position(text::padded(id, kIdentifierLength));
        return p == 0 ? 0 : word(mstru, p).value_or(0);
    }
    // Directory layout: directory word j is S(d + j), d = S(2).
    const std::int64_t d = word(mstru, 2).value_or(-1);
    std::span<const std::int32_t> directory;
    // An offset outside the data leaves the directory empty, so the search ends with index 0 and
    // the parameter is reported as missing.
    if (d >= 0 && d < static_cast<std::int64_t>(mstru.size())) {
        directory = mstru.subspan(static_cast<std::size_t>(d));
    }
    const int i = IDXIST(directory, id, static_cast<int>(id.size()));
    if (i >= 1) return word(mstru, i).value_or(0);
    // A nonzero word here suppresses this report and the status change, but not a message IDXIST
    // has already written.
    if (word(directory, kDirSilent).value_or(0) != 0) return 0;
    report_missing_parameter(print_unit, id);
    status -= 1;
    return 0;
}

}  // namespace qel::recall
