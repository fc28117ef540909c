// How a File's failures about its file and its arrays are told: one wording
// for both transports, so that a caller sees the same exception whichever
// reads the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "k7m/element_type.hpp"
#include "k7m/file.hpp"

namespace k7m::detail {

// The text of the first numbered message of the file library among `lines`;
// empty if there is none.
std::string library_reason(const std::vector<std::string>& lines);

// The file library's reports of reads the file refused among `lines`, once
// each, as "array N: text" (or the text alone when it names no array).
std::vector<std::string> library_refusals(const std::vector<std::string>& lines);

// NotQelError, with the reason the library's lines give.
[[noreturn]] void throw_not_qel(const std::filesystem::path& file,
                                std::vector<std::string> library_lines);
// NoSuchArrayError for a QEL number, a name or a load step the file lacks.
[[noreturn]] void throw_no_such_number(const std::filesystem::path& file, std::int32_t number);
[[noreturn]] void throw_no_such_name(const std::filesystem::path& file, std::string_view name);
// The QEL number of load step `step` (from 0) of `name` among `numbers`.
std::int32_t step_number(std::string_view name, const std::vector<std::int32_t>& numbers,
                         std::size_t step);
// UnreadableArrayError for an array whose elements are not handed out, and
// for one whose data could not be read.
[[noreturn]] void throw_not_delivered(const std::filesystem::path& file, std::int32_t number,
                                      ElementType type, std::int64_t count);
// RangeError unless `range` lies within an array of `count` elements.
void check_range(const std::filesystem::path& file, const ArrayRange& range, std::size_t count);
[[noreturn]] void throw_not_read(const std::filesystem::path& file, std::int32_t number,
                                 std::int32_t type_code, std::int64_t count);
// UnreadableArrayError for an array of a file that refuses every read.
[[noreturn]] void throw_read_locked(const std::filesystem::path& file, std::int32_t number,
                                    std::int32_t type_code, std::int64_t count);
// Error for what only an in-process File tells (`what`: "data ranges").
[[noreturn]] void throw_in_process_only(const std::filesystem::path& file, std::string_view what);

}  // namespace k7m::detail
