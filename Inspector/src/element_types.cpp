/*
 * Maps raw type codes to names, stored sizes and whether their values can be pulled, by fixed
 * tables without state.
 */
#include "element_types.hpp"

namespace k7m::inspector {

std::string_view type_name(std::int32_t type) {
    switch (type) {
        case 1:
            return "integer";
        case 2:
            return "real";
        case 3:
            return "double";
        case 4:
            return "complex";
        case 5:
            return "character";
        default:
            return "unknown";
    }
}

std::uint64_t stored_element_size(std::int32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 4:
            return 4;
        case 3:
            return 8;
        case 5:
            return 1;
        default:
            // Check for 0 before dividing by the size.
            return 0;
    }
}

// Zero, negative and unknown codes give false too.
bool is_pulled_type(std::int32_t type) {
    return type >= 1 && type <= 3;
}

}  // namespace k7m::inspector
