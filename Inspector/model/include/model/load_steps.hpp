// The arrays of one name over a range of its load steps: what `dump --steps`
// writes and `series` reduces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <k7m/file.hpp>
#include <string>
#include <vector>

#include "model/index_range.hpp"

namespace k7m::inspector {

// Steps first ... end-1 of a name.
using StepRange = IndexRange;

// "all", or "A:B" (steps A to B-1, like a Python slice; A defaults to 0, B to
// the number of steps). Throws InspectorError for anything else, for a range
// beyond `steps` and for an empty one.
StepRange parse_step_range(const std::string& text, std::size_t steps);

struct LoadSteps {
    std::string name;
    StepRange range;
    std::vector<std::int32_t> qel_numbers;  // of the steps in the range
    k7m::ElementType type = k7m::ElementType::integer;
    std::size_t count = 0;  // elements per step
};

// The steps of `name` in `range_text`, from the file's directory. Throws
// InspectorError for a name without steps, and unless every step holds
// elements of one delivered type and count.
LoadSteps load_steps(k7m::File& file, const std::string& name, const std::string& range_text);

// Pulls step i of the range; throws InspectorError when the array the
// runner hands out is not of the type and count the directory gave.
k7m::Array pull_step(k7m::File& file, const LoadSteps& steps, std::size_t i);

// "TNPRES[2]".
std::string step_label(const LoadSteps& steps, std::size_t i);

}  // namespace k7m::inspector
