// The exported text conventions: NUL-terminated inputs read within a fixed
// number of bytes, and fixed-width texts handed out in consecutive slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qelutility_mod.h"

namespace qel::core {

// Internal text widths: each exported slot holds its text and the NUL.
inline constexpr std::size_t kPathLength = QEL_PATH_LIMIT;  // the stored path, blank-padded
inline constexpr std::size_t kNameLength = QEL_ARRAY_NAME_SLOT - 1;
inline constexpr std::size_t kLineLength = QEL_HEADER_SLOT - 1;
inline constexpr std::size_t kGeometryNameLength = QEL_GEOMETRY_SLOT - 1;
inline constexpr std::size_t kResultNameLength = QEL_RESULT_SLOT - 1;
inline constexpr std::size_t kDynamicNameLength = QEL_DYNAMIC_RESULT_SLOT - 1;

// The bytes before the first NUL among the first `limit` bytes of `text`; no
// value when there is no NUL there (or `text` is null).
std::optional<std::string_view> read_c_text(const char* text, std::size_t limit);

// An array name given to a lookup: at most 8 characters, blank-padded to 8;
// all blank when the first QEL_NAME_LIMIT bytes hold no NUL.
std::string read_array_name(const char* text);

// Writes `value` cut after its last non-blank, followed by a NUL, into slot
// `index` (0-based) of `slot_size` bytes of `buffer`. The bytes after the NUL
// stay as they were.
void put_slot(char* buffer, std::int64_t index, std::size_t slot_size, std::string_view value);

// Decodes character codes (the low byte of each integer; a 0 ends the text)
// into a blank-padded text of `length` characters. `n` is the number of codes
// asked for; codes beyond `codes` are treated as the end of the text. An `n`
// below 1 reports on `unit` and lowers `status` by 1.
std::string INT2CH(std::span<const std::int32_t> codes, std::int32_t n, std::size_t length,
                   int unit, int& status);

}  // namespace qel::core
