#include "slot_text.hpp"

#include <algorithm>

namespace k7m::reading {

std::vector<std::string> slot_items(std::span<const char> block, std::size_t slot_width) {
    std::vector<std::string> items;
    if (slot_width == 0) return items;
    for (std::size_t start = 0; start + slot_width <= block.size(); start += slot_width) {
        const auto slot = block.subspan(start, slot_width);
        const auto end = std::find(slot.begin(), slot.end(), '\0');
        if (end == slot.begin()) continue;
        for (auto from = slot.begin();;) {
            const auto line_feed = std::find(from, end, '\n');
            items.emplace_back(from, line_feed);
            if (line_feed == end) break;
            from = line_feed + 1;
        }
    }
    return items;
}

}  // namespace k7m::reading
