/*
 * Turns the lists of a report into totals and a verdict. Two files are equal only when the text,
 * structural and array differences are all zero; arrays left unread are not consulted here.
 */
#include "diff/diff_report.hpp"

namespace k7m::inspector {

std::string ArrayLabel::text() const {
    // As `qel dump` takes it.
    if (name) return *name + "[" + std::to_string(step) + "]";
    return std::to_string(qel_number);
}

std::size_t DiffReport::structural_differences() const {
    return names_only_in_a.size() + names_only_in_b.size() + step_counts.size() +
           unnamed_only_in_a.size() + unnamed_only_in_b.size() + shapes.size();
}

bool DiffReport::equal() const {
    return text_differences() == 0 && structural_differences() == 0 && arrays_different() == 0;
}

}  // namespace k7m::inspector
