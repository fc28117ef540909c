// Helpers shared by the AR operations: names as the callers pass them and
// checked access to NUMQEL and KEYQEL, whose contents may come from a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fixed_text.hpp"
#include "storage.hpp"
#include "work_array.hpp"

namespace qel::tev::detail {

// AR operations take names in fixed fields; trailing blanks do not count.
inline std::string_view name_part(std::string_view name) {
    return text::trim_right(name);
}
inline std::int32_t name_length(std::string_view name) {
    return static_cast<std::int32_t>(name_part(name).size());
}

inline bool error_counted(WorkArray iwa) {
    return iwa.word(control::kErrorCount) < 0;
}

// Element i (1-based) of a book-keeping array; out-of-range reads give 0 and
// out-of-range writes are dropped.
inline std::int32_t element(std::span<const std::int32_t> array, std::int64_t i) {
    return (i >= 1 && i <= static_cast<std::int64_t>(array.size())) ? array[i - 1] : 0;
}
inline void set_element(std::span<std::int32_t> array, std::int64_t i, std::int32_t value) {
    if (i >= 1 && i <= static_cast<std::int64_t>(array.size())) array[i - 1] = value;
}

// Key record k, word j, with record length rl.
inline std::int64_t key_index(std::int64_t k, std::int64_t j, std::int64_t rl) {
    if (k < 1 || rl < 1 || j < 1 || j > rl) return 0;
    return (k - 1) * rl + j;
}

// The named array as a span of its elements (one word each); empty when it
// has no storage or its storage does not lie inside the work array.
std::span<std::int32_t> book_array(WorkArray iwa, std::string_view name, std::int32_t pointer);
// The same for an array whose element count is known.
std::span<std::int32_t> counted_array(WorkArray iwa, std::int32_t pointer, std::int32_t count);

// Heading and detail lines of the AR reports.
void report_line(int unit, std::string_view indent, std::string_view text);
void report_empty(int unit, int count);

}  // namespace qel::tev::detail
