/*
 * Builds the integer array for structure data in either of two layouts, told apart by the sign of
 * the first word: fixed positions, or values followed by a directory of packed names.
 */
#include <algorithm>
#include <stdexcept>

#include "result_file_builder.hpp"

namespace qel::testing {

Ints fixed_structure(const std::map<int, std::int32_t>& values_by_position, int words) {
    int size = words;
    // A position beyond the requested length extends the array: 210 with the default gives 210
    // words.
    if (!values_by_position.empty()) size = std::max(size, values_by_position.rbegin()->first);
    Ints s(static_cast<std::size_t>(size), 0);
    for (const auto& [p, value] : values_by_position) {
        if (p < 1) throw std::runtime_error("structure positions start at 1");
        s[static_cast<std::size_t>(p - 1)] = value;
    }
    if (!s.empty() && s[0] < 0) throw std::runtime_error("fixed layout needs S(1) >= 0");
    return s;
}

// One parameter gives m = 3 and 14 words: three values, five directory header words and three
// names of two words each. Names longer than 8 characters throw in pack_array_name().
Ints directory_structure(const std::vector<std::pair<std::string, std::int32_t>>& parameters,
                         DirectoryOptions options) {
    std::vector<std::pair<std::string, std::int32_t>> ids = {{"LAYOUT", -1}, {"DIROFF", 0}};
    ids.insert(ids.end(), parameters.begin(), parameters.end());
    const auto m = static_cast<std::int32_t>(ids.size());
    ids[1].second = m;  // the directory starts right after the m values
    Ints s;
    for (const auto& id : ids) s.push_back(id.second);
    for (const std::int32_t word : {m, options.unit, m, options.case_option, options.silent}) {
        s.push_back(word);
    }
    for (const auto& id : ids) {
        const auto packed = pack_array_name(id.first);
        s.push_back(packed[0]);
        s.push_back(packed[1]);
    }
    return s;
}

}  // namespace qel::testing
