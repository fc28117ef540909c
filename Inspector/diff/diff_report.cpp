/*
 * Words an array's label and decides whether a report holds no difference.
 */
#include "diff/diff_report.hpp"

namespace k7m::inspector {

// Name "U" with step 2 gives "U[2]".
std::string ArrayLabel::text() const {
    // As `qel dump` takes it.
    if (name) return *name + "[" + std::to_string(step) + "]";
    return std::to_string(qel_number);
}

// A new list of differences has to join this chain, or it would not affect the verdict.
bool DiffReport::equal() const {
    return texts.empty() && names_only_in_a.empty() && names_only_in_b.empty() &&
           step_counts.empty() && unnamed_only_in_a.empty() && unnamed_only_in_b.empty() &&
           shapes.empty() && values.empty();
}

}  // namespace k7m::inspector
