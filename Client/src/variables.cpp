/*
 * Works out which variables a result file's arrays form. named_arrays() gathers the arrays under
 * each distinct name, and variable_layout() then makes one variable of a name whose arrays all
 * match in type and count, or one per array otherwise. Arrays that cannot be delivered are listed
 * as skipped.
 */
#include "k7m/variables.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace k7m {

namespace {

struct NamedArrays {
    std::string name;
    std::vector<std::int32_t> numbers;
    std::vector<std::optional<ArrayInfo>> infos;
};

bool delivered(const std::optional<ArrayInfo>& info) {
    return info && is_delivered(info->type);
}

// Needs at least one info, which named_arrays() ensures by dropping names without numbers. True
// also means that every info is present, so add_alike() may dereference the first.
bool all_alike(const NamedArrays& arrays) {
    const auto& first = arrays.infos.front();
    return std::all_of(arrays.infos.begin(), arrays.infos.end(), [&](const auto& info) {
        return info && first && info->type == first->type && info->count == first->count;
    });
}

// With steps 10, a name with 10 arrays shares the step dimension, while "A" with 4 gets its own
// "A_entry".
std::string outer_dimension(const NamedArrays& arrays, std::size_t steps) {
    return arrays.numbers.size() == steps ? kStepDimension : arrays.name + "_entry";
}

void add_alike(VariableLayout& layout, const NamedArrays& arrays) {
    const ArrayInfo& info = *arrays.infos.front();
    if (!is_delivered(info.type)) {
        layout.skipped.push_back(arrays.name);
        return;
    }
    Variable variable{arrays.name, arrays.name, {}, arrays.numbers, info.type, info.count};
    if (arrays.numbers.size() > 1)
        variable.dimensions.push_back(outer_dimension(arrays, layout.steps));
    variable.dimensions.push_back(arrays.name + "_index");
    layout.variables.push_back(std::move(variable));
}

void add_each(VariableLayout& layout, const NamedArrays& arrays) {
    for (std::size_t i = 0; i < arrays.numbers.size(); ++i) {
        const auto& info = arrays.infos[i];
        // Positions count skipped arrays too: if the second of three is missing, "A" gives A_0 and
        // A_2, and "A[1]" is skipped.
        const std::string position = std::to_string(i);
        if (!delivered(info)) {
            layout.skipped.push_back(arrays.name + "[" + position + "]");
            continue;
        }
        const std::string name = arrays.name + "_" + position;
        layout.variables.push_back(
            {name, arrays.name, {name + "_index"}, {arrays.numbers[i]}, info->type, info->count});
    }
}

std::vector<NamedArrays> named_arrays(File& file) {
    std::vector<NamedArrays> found;
    std::set<std::string, std::less<>> seen;
    for (const std::string& name : file.array_names()) {
        if (!seen.insert(name).second) continue;
        NamedArrays arrays{name, file.qel_numbers(name), {}};
        if (arrays.numbers.empty()) continue;
        for (const std::int32_t number : arrays.numbers) arrays.infos.push_back(file.info(number));
        found.push_back(std::move(arrays));
    }
    return found;
}

}  // namespace

VariableLayout variable_layout(File& file) {
    const std::vector<NamedArrays> names = named_arrays(file);
    VariableLayout layout;
    // A separate pass, because outer_dimension() compares with the largest count over all names,
    // skipped ones included.
    for (const NamedArrays& arrays : names)
        layout.steps = std::max(layout.steps, arrays.numbers.size());
    for (const NamedArrays& arrays : names) {
        if (all_alike(arrays))
            add_alike(layout, arrays);
        else
            add_each(layout, arrays);
    }
    return layout;
}

}  // namespace k7m
