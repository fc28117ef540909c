#include "slot_text.hpp"

#include <algorithm>

namespace k7m {

std::string slots_to_lines(std::span<const char> block, std::size_t slot_width) {
    std::string lines;
    if (slot_width == 0) return lines;
    for (std::size_t start = 0; start + slot_width <= block.size(); start += slot_width) {
        const auto slot = block.subspan(start, slot_width);
        const auto end = std::find(slot.begin(), slot.end(), '\0');
        if (end == slot.begin()) continue;
        // A line feed inside a slot stays: the list commands count every line
        // feed of the text as the end of an item, as an original client does.
        lines.append(slot.begin(), end);
        lines.push_back('\n');
    }
    return lines;
}

}  // namespace k7m
