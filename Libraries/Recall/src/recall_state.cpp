/*
 * Holds the one RecallState shared by the recall operations and measures blank-padded text.
 */
#include <algorithm>

#include "fixed_text.hpp"
#include "recall.hpp"

namespace qel::recall {

RecallState& recall_state() {
    static RecallState state;
    return state;
}

int LENTRM(std::string_view text, int length) {
    // A negative length counts as 0.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(0, length)));
    return static_cast<int>(text::trimmed_length(text.substr(0, n)));
}

}  // namespace qel::recall
