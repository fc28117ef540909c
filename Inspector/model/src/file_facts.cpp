/*
 * Collects the descriptive fields of a result file into one FileFacts, and rewrites a time stamp
 * laid out as "YYYY-MM-DD / HH-MM-SS" in ISO 8601 form. iso_8601 trims blanks, then walks the text
 * with one shared position, `at`: field reads a number of fixed width, literal a separator, and
 * both move `at` on only after a match.
 */
#include "model/file_facts.hpp"

#include <charconv>
#include <k7m/text.hpp>

namespace k7m::inspector {

FileFacts read_facts(k7m::File& file, const std::string& path) {
    // Values reach the members by position, so this order has to follow the declaration of
    // FileFacts.
    return {k7m::utf8_text(path),      file.program(), file.time_stamp(),
            file.highest_qel_number(), file.header(),  file.geometry_names(),
            file.result_names()};
}

}  // namespace k7m::inspector

namespace k7m::inspector {

namespace {

// Digits at `at` as a number within [low, high], advancing `at`.
std::optional<int> field(std::string_view text, std::size_t& at, std::size_t digits, int low,
                         int high) {
    // Keeps from_chars inside the text and `at` no greater than its size, which literal relies on:
    // substr throws for a start beyond the end.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + digits, value);
    // from_chars stops at the first character that is no digit without reporting an error: "1-"
    // gives 1 with `end` one short, so comparing `end` enforces the full width.
    if (error != std::errc() || end != first + digits || value < low || value > high)
        return std::nullopt;
    at += digits;
    return value;
}

bool literal(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

int days_in(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` must be 1 to 12, as it indexes the table. February has 28 days in 1900 and 29 in
    // 2000.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::string> iso_8601(std::string_view time_stamp) {
    const auto first = time_stamp.find_first_not_of(' ');
    const auto last = time_stamp.find_last_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view text = time_stamp.substr(first, last - first + 1);
    std::size_t at = 0;
    const auto year = field(text, at, 4, 0, 9999);
    const auto month = literal(text, at, "-") ? field(text, at, 2, 1, 12) : std::nullopt;
    const auto day = month && literal(text, at, "-") ? field(text, at, 2, 1, 31) : std::nullopt;
    const auto hour = day && literal(text, at, " / ") ? field(text, at, 2, 0, 23) : std::nullopt;
    const auto minute = hour && literal(text, at, "-") ? field(text, at, 2, 0, 59) : std::nullopt;
    const auto second = minute && literal(text, at, "-") ? field(text, at, 2, 0, 59) : std::nullopt;
    // Text left after the seconds is refused, and so is a day its month lacks: field let 29 pass
    // for "2023-02-29", but days_in gives 28.
    if (!second || at != text.size() || *day > days_in(*year, *month)) return std::nullopt;
    // The fields as the file wrote them, the separators ISO's.
    return std::string(text.substr(0, 10)) + "T" + std::string(text.substr(13, 2)) + ":" +
           std::string(text.substr(16, 2)) + ":" + std::string(text.substr(19, 2));
}

}  // namespace k7m::inspector
