/*
 * Joins the arrays in a file's directory with the names that list them. names_by_number turns the
 * names' number lists around into one map, read_catalogue looks up each directory entry in it, and
 * entries_named picks from the result. name_listing answers for a single number without that map
 * and has to keep to the same rule, that the first name wins.
 */
#include "model/catalogue.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"

namespace k7m::inspector {

namespace {

// QEL number → the first name (and index) that lists it.
std::map<std::int32_t, ArrayName> names_by_number(k7m::File& file,
                                                  const std::vector<std::string>& names,
                                                  std::int32_t highest) {
    std::map<std::int32_t, ArrayName> by_number;
    std::set<std::string> asked;
    for (const auto& name : names) {
        // A repeated name is asked for only once, and a name that is not a valid array name is
        // passed over, so it never labels an array.
        if (!asked.insert(name).second || !k7m::is_array_name(name)) continue;
        stop_if_interrupted();
        const auto numbers = file.qel_numbers(name);
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // A number out of range is dropped but still counts for the position: in the list 0,
            // 7, 9 the array 7 has index 1.
            if (numbers[i] < 1 || numbers[i] > highest) continue;
            // try_emplace leaves an existing entry alone, so the first name keeps the number, and
            // its first position if the list repeats it.
            by_number.try_emplace(numbers[i], ArrayName{name, static_cast<std::int32_t>(i)});
        }
    }
    return by_number;
}

}  // namespace

Catalogue read_catalogue(k7m::File& file) {
    Catalogue catalogue;
    catalogue.names = file.array_names();
    const std::int32_t highest = file.highest_qel_number();
    const auto by_number = names_by_number(file, catalogue.names, highest);
    for (const auto& [number, info] : file.directory()) {
        ArrayEntry entry{number, std::nullopt, info};
        // An array that no name lists stays in the catalogue, with its name empty.
        if (const auto named = by_number.find(number); named != by_number.end())
            entry.name = named->second;
        catalogue.entries.push_back(std::move(entry));
    }
    return catalogue;
}

std::optional<ArrayName> name_listing(k7m::File& file, std::int32_t number) {
    // Takes the names in the same order as read_catalogue and stops at the first hit, so both give
    // the same name and index.
    for (const auto& name : file.array_names()) {
        if (!k7m::is_array_name(name)) continue;
        const auto numbers = file.qel_numbers(name);
        const auto at = std::find(numbers.begin(), numbers.end(), number);
        if (at != numbers.end())
            return ArrayName{name, static_cast<std::int32_t>(at - numbers.begin())};
    }
    return std::nullopt;
}

std::vector<ArrayEntry> entries_named(const Catalogue& catalogue,
                                      const std::vector<std::string>& names) {
    // All names are checked before anything is chosen, so a misspelt one fails instead of quietly
    // selecting nothing.
    for (const auto& name : names) {
        if (std::find(catalogue.names.begin(), catalogue.names.end(), name) ==
            catalogue.names.end())
            throw InspectorError("no array named " + name + " on the file");
    }
    std::vector<ArrayEntry> chosen;
    // Going through the entries and not the names keeps the catalogue's order and yields an entry
    // once even if its name is given twice. An array listed by two names is found only under the
    // one the catalogue gave it. An empty `names` selects nothing.
    for (const auto& entry : catalogue.entries) {
        if (entry.name && std::find(names.begin(), names.end(), entry.name->name) != names.end())
            chosen.push_back(entry);
    }
    return chosen;
}

}  // namespace k7m::inspector
