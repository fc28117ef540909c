// Values of a diff report as text: each in its array's own type, so a real
// reads as the shortest text of the float, not of the double it became.
#pragma once

#include <k7m/element_type.hpp>
#include <string>

#include "output/number_text.hpp"

namespace k7m::inspector {

inline void append_element(std::string& out, k7m::ElementType type, double value, NonFinite style) {
    if (type == k7m::ElementType::integer)
        append_number(out, static_cast<std::int32_t>(value));
    else if (type == k7m::ElementType::real)
        append_number(out, static_cast<float>(value), style);
    else
        append_number(out, value, style);
}

}  // namespace k7m::inspector
