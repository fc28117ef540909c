/*
 * Copies each slot's text into one string, where a line feed only ever ends an item.
 */
#include "slot_text.hpp"

#include <algorithm>

#include "protocol.hpp"

namespace k7m {

std::string slots_to_lines(std::span<const char> block, std::size_t slot_width) {
    std::string lines;
    // With a width of zero the loop below would never advance.
    if (slot_width == 0) return lines;
    // A partial slot at the end is skipped: 10 bytes at width 4 give slots at 0 and 4.
    for (std::size_t start = 0; start + slot_width <= block.size(); start += slot_width) {
        const auto slot = block.subspan(start, slot_width);
        const auto end = std::find(slot.begin(), slot.end(), '\0');
        if (end == slot.begin()) continue;
        // A line break inside a slot would split one item into two lines.
        const std::size_t first = lines.size();
        lines.append(slot.begin(), end);
        std::replace(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(), '\n',
                     protocol::kLineBreakInItem);
        lines.push_back('\n');
    }
    return lines;
}

}  // namespace k7m
