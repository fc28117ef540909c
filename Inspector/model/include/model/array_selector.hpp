// The array argument of `dump`: a QEL number, or NAME[INDEX].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/catalogue.hpp"

namespace k7m::inspector {

struct ArraySelector {
    std::optional<std::int32_t> number;  // set for a QEL number
    std::optional<ArrayName> name;       // set for NAME[INDEX]
};

// Throws InspectorError for anything else: numbers outside 1 … 2147483647,
// indices outside 0 … 2147483647, names that are not 1 to 8 characters from
// '!' to '~'.
ArraySelector parse_selector(const std::string& text);

// Throws InspectorError unless `name` is 1 to 8 characters from '!' to '~'.
void check_array_name(const std::string& name);

}  // namespace k7m::inspector
