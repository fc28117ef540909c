/*
 * Resolves a name and a range text to a set of load steps that share one element type and count,
 * then pulls their arrays one at a time. load_steps comes first and checks the directory's entry
 * for each step; pull_step relies on the LoadSteps it returns and compares each array read with
 * the type and count recorded there.
 */
#include "model/load_steps.hpp"

#include "model/array_selector.hpp"
#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace {

void check_alike(const LoadSteps& steps, std::size_t i, const std::optional<k7m::ArrayInfo>& info) {
    if (!info) throw InspectorError(step_label(steps, i) + " is not on the file");
    if (!k7m::is_delivered(info->type))
        throw InspectorError(step_label(steps, i) + " holds " +
                             std::string(k7m::type_name(info->type)) +
                             " elements, which the runner does not hand out");
    if (info->type != steps.type || info->count != steps.count)
        throw InspectorError("the load steps of " + steps.name +
                             " differ in type or count: dump them one by one");
}

}  // namespace

StepRange parse_step_range(const std::string& text, std::size_t steps) {
    // With no steps, "all" goes on as ":" and ends in parse_index_range's error instead of an
    // empty range.
    if (text == "all" && steps > 0) return {0, steps};
    return parse_index_range(text == "all" ? ":" : text, steps, "--steps", "all or A:B", "steps");
}

LoadSteps load_steps(k7m::File& file, const std::string& name, const std::string& range_text) {
    check_array_name(name);
    const std::vector<std::int32_t> numbers = file.qel_numbers(name);
    if (numbers.empty()) throw InspectorError("no array named " + name + " on the file");
    LoadSteps steps{name, parse_step_range(range_text, numbers.size()), {}, {}, 0};
    // parse_step_range has thrown unless first < end <= numbers.size(), so both iterators are
    // valid and front() below has an element.
    steps.qel_numbers.assign(numbers.begin() + steps.range.first,
                             numbers.begin() + steps.range.end);
    // The first step sets the type and count that the others must match. If it has no entry they
    // keep their initial values, and check_alike throws for step 0 before comparing them.
    const auto first = file.info(steps.qel_numbers.front());
    if (first) {
        steps.type = first->type;
        steps.count = first->count;
    }
    for (std::size_t i = 0; i < steps.qel_numbers.size(); ++i)
        check_alike(steps, i, file.info(steps.qel_numbers[i]));
    return steps;
}

k7m::Array pull_step(k7m::File& file, const LoadSteps& steps, std::size_t i) {
    // `i` counts from the start of the range, not of the name; at() throws when it is too large.
    k7m::Array array = file.array(steps.qel_numbers.at(i));
    if (array.type() != steps.type || array.size() != steps.count)
        throw InspectorError(step_label(steps, i) + " is not as the file's directory describes it");
    return array;
}

std::string step_label(const LoadSteps& steps, std::size_t i) {
    // Shows the index within the name: for the range 2:5, i = 1 gives "[3]".
    return steps.name + "[" + std::to_string(steps.range.first + i) + "]";
}

}  // namespace k7m::inspector
