#include "file_errors.hpp"

#include <algorithm>
#include <string_view>

#include "k7m/errors.hpp"
#include "k7m/text.hpp"

namespace k7m::detail {

namespace {

// A numbered message of the file library is three lines: the severity and
// routine, then "File f / Array a / ... / Msg_no n:", then its text.
constexpr std::string_view kMessageNumber = "Msg_no";
// The number of the file library's message for a read the file refused
// (kMsgCannotRead of that library); its other messages tell of other faults.
constexpr std::string_view kCannotRead = "Msg_no 1036";
constexpr std::string_view kArrayField = "Array ";

std::string message_text(const std::string& line) {
    const auto first = line.find_first_not_of(" *");
    const auto last = line.find_last_not_of(" *");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The array a message's second line names; empty when it names none.
std::string message_array(const std::string& line) {
    const auto at = line.find(kArrayField);
    if (at == std::string::npos) return {};
    const auto start = at + kArrayField.size();
    const auto end = line.find_first_not_of("0123456789", start);
    return line.substr(start, end - start);
}

}  // namespace

std::string library_reason(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find(kMessageNumber) != std::string::npos) return message_text(lines[i + 1]);
    return {};
}

std::vector<std::string> library_refusals(const std::vector<std::string>& lines) {
    std::vector<std::string> refusals;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find(kCannotRead) == std::string::npos) continue;
        const std::string array = message_array(lines[i]);
        const std::string text = message_text(lines[i + 1]);
        std::string refusal;
        if (!array.empty()) refusal.append("array ").append(array).append(": ");
        refusal += text;
        if (std::find(refusals.begin(), refusals.end(), refusal) == refusals.end())
            refusals.push_back(std::move(refusal));
    }
    return refusals;
}

void throw_not_qel(const std::filesystem::path& file, std::vector<std::string> library_lines) {
    const auto reason = library_reason(library_lines);
    throw NotQelError(
        file.string() + " is not a QEL result file" + (reason.empty() ? "" : ": " + reason),
        std::move(library_lines));
}

void throw_no_such_number(const std::filesystem::path& file, std::int32_t number) {
    throw NoSuchArrayError("no array with QEL number " + std::to_string(number) + " on " +
                           file.string());
}

void throw_no_such_name(const std::filesystem::path& file, std::string_view name) {
    throw NoSuchArrayError("no array named " + utf8_text(name) + " on " + file.string());
}

std::int32_t step_number(std::string_view name, const std::vector<std::int32_t>& numbers,
                         std::size_t step) {
    if (step >= numbers.size())
        throw NoSuchArrayError(std::string(name) + "[" + std::to_string(step) +
                               "]: load step out of range (" + std::string(name) + " has " +
                               std::to_string(numbers.size()) + ")");
    return numbers[step];
}

void throw_not_delivered(const std::filesystem::path& file, std::int32_t number, ElementType type,
                         std::int64_t count) {
    throw UnreadableArrayError("array " + std::to_string(number) + " of " + file.string() +
                                   " holds " + std::string(type_name(type)) +
                                   " elements, which are not delivered",
                               number, type_code(type), count);
}

void check_range(const std::filesystem::path& file, const ArrayRange& range, std::size_t count) {
    if (range.first <= count && range.count <= count - range.first) return;
    throw RangeError(std::to_string(range.count) + " elements from element " +
                     std::to_string(range.first) + " of array " + std::to_string(range.qel_number) +
                     " of " + file.string() + " reach beyond its " + std::to_string(count));
}

void throw_not_read(const std::filesystem::path& file, std::int32_t number, std::int32_t type_code,
                    std::int64_t count) {
    throw UnreadableArrayError("array " + std::to_string(number) + " of " + file.string() +
                                   " holds data that could not be read",
                               number, type_code, count);
}

void throw_read_locked(const std::filesystem::path& file, std::int32_t number,
                       std::int32_t type_code, std::int64_t count) {
    throw UnreadableArrayError("array " + std::to_string(number) + " of " + file.string() +
                                   " cannot be read: the file refuses reads (its read lock)",
                               number, type_code, count);
}

void throw_in_process_only(const std::filesystem::path& file, std::string_view what) {
    throw Error(std::string(what) + " of " + file.string() +
                " are known in-process only, not through a runner");
}

}  // namespace k7m::detail
