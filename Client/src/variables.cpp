/*
 * Plans which variables a result file's arrays become and which arrays are skipped, with the
 * reason. The names and their numbers are gathered first, together with what the file tells of
 * each array, because the largest number of arrays under one name must be known before dimensions
 * are chosen. Each name then becomes one stacked variable if its arrays agree in type and count,
 * or one variable per array if not. Arrays that no name lists come last. Only descriptions are
 * handled here, not the elements.
 */
#include "k7m/variables.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace k7m {

namespace {

// Entry i of infos describes the array numbers[i]; it has no value when the file gives no
// information for that number. Both lists are non-empty once named_arrays has built them.
struct NamedArrays {
    std::string name;
    std::vector<std::int32_t> numbers;
    std::vector<std::optional<ArrayInfo>> infos;
};

// True for "A_12", but not for "A12", "A_" or "12": the last character that is not a digit must be
// an underscore with at least one digit after it.
bool ends_with_digits_after_underscore(std::string_view name) {
    const auto last = name.find_last_not_of("0123456789");
    return last != std::string_view::npos && last + 1 < name.size() && name[last] == '_';
}

bool delivered(const std::optional<ArrayInfo>& info) {
    return info && is_delivered(info->type);
}

std::string reason_of(ElementType type) {
    return std::string(type_name(type)) + " elements";
}

// Needs at least one entry. A missing info makes the result false even for a single array, so a
// true result also guarantees that the first info can be dereferenced, as add_alike does.
bool all_alike(const NamedArrays& arrays) {
    const auto& first = arrays.infos.front();
    return std::all_of(arrays.infos.begin(), arrays.infos.end(), [&](const auto& info) {
        return info && first && info->type == first->type && info->count == first->count;
    });
}

// Names with as many arrays as the longest one share the step dimension; a shorter or partial list
// gets a dimension of its own, since its length differs.
std::string outer_dimension(const NamedArrays& arrays, const std::string& base, std::size_t steps) {
    return arrays.numbers.size() == steps ? kStepDimension : base + "_entry";
}

void add_alike(VariableLayout& layout, const NamedArrays& arrays) {
    const ArrayInfo& info = *arrays.infos.front();
    // All the arrays share this type, so one skipped entry under the plain name covers them all.
    if (!is_delivered(info.type)) {
        layout.skipped.push_back({arrays.name, arrays.name, reason_of(info.type)});
        return;
    }
    const std::string base = variable_base(arrays.name);
    Variable variable{base, arrays.name, {}, arrays.numbers, info.type, info.count};
    // A name with a single array gets no outer dimension, only the one over its elements.
    if (arrays.numbers.size() > 1)
        variable.dimensions.push_back(outer_dimension(arrays, base, layout.steps));
    variable.dimensions.push_back(base + "_index");
    layout.variables.push_back(std::move(variable));
}

void add_each(VariableLayout& layout, const NamedArrays& arrays) {
    const std::string base = variable_base(arrays.name);
    for (std::size_t i = 0; i < arrays.numbers.size(); ++i) {
        const auto& info = arrays.infos[i];
        // The position counts from 0 in the name's list and is not renumbered after a skip: if the
        // second of three arrays is skipped, the variables end in _0 and _2.
        const std::string position = std::to_string(i);
        if (!delivered(info)) {
            // No info: the directory does not hold the number the name lists.
            layout.skipped.push_back({arrays.name, arrays.name + "[" + position + "]",
                                      info ? reason_of(info->type) : "not on the file"});
            continue;
        }
        std::string name = base;
        name += "_";
        name += position;
        layout.variables.push_back(
            {name, arrays.name, {name + "_index"}, {arrays.numbers[i]}, info->type, info->count});
    }
}

std::vector<NamedArrays> named_arrays(File& file) {
    std::vector<NamedArrays> found;
    for (auto& named : file.all_qel_numbers()) {
        NamedArrays arrays{std::move(named.name), std::move(named.qel_numbers), {}};
        // An empty list has no first info, which all_alike reads without checking.
        if (arrays.numbers.empty()) continue;
        for (const std::int32_t number : arrays.numbers) arrays.infos.push_back(file.info(number));
        found.push_back(std::move(arrays));
    }
    return found;
}

// The arrays on the file that no name lists, each a variable of its own.
void add_unnamed(VariableLayout& layout, File& file, const std::vector<NamedArrays>& names) {
    // Holds the numbers of skipped arrays too, so an array already reported under its name does
    // not turn up again as unnamed.
    std::set<std::int32_t> listed;
    for (const NamedArrays& arrays : names)
        listed.insert(arrays.numbers.begin(), arrays.numbers.end());
    for (const auto& [number, info] : file.directory()) {
        if (listed.contains(number)) continue;
        const std::string what = std::to_string(number);
        if (!is_delivered(info.type)) {
            layout.skipped.push_back({"", what, reason_of(info.type)});
            continue;
        }
        const std::string name = "unnamed_" + what;
        layout.variables.push_back({name, "", {name + "_index"}, {number}, info.type, info.count});
    }
}

}  // namespace

// Appends an underscore to names that could clash with generated ones. An array "A_1" becomes
// "A_1_", leaving "A_1" free for the second array of "A" in add_each. Names already ending in an
// underscore get another, so an array really called "A_1_" becomes "A_1__" and stays distinct.
std::string variable_base(std::string_view array_name) {
    const bool taken = array_name == kStepDimension || array_name == "unnamed" ||
                       array_name.ends_with("_") || array_name.ends_with("_index") ||
                       array_name.ends_with("_entry") ||
                       ends_with_digits_after_underscore(array_name);
    return std::string(array_name) + (taken ? "_" : "");
}

std::vector<std::string> VariableLayout::skipped_texts() const {
    std::vector<std::string> texts;
    for (const auto& s : skipped) texts.push_back(s.text());
    return texts;
}

VariableLayout variable_layout(File& file) {
    const std::vector<NamedArrays> names = named_arrays(file);
    VariableLayout layout;
    // Must finish before the next loop, as outer_dimension compares each list's length with this
    // maximum.
    for (const NamedArrays& arrays : names)
        layout.steps = std::max(layout.steps, arrays.numbers.size());
    for (const NamedArrays& arrays : names) {
        if (all_alike(arrays))
            add_alike(layout, arrays);
        else
            add_each(layout, arrays);
    }
    add_unnamed(layout, file, names);
    return layout;
}

}  // namespace k7m
