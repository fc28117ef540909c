// The arrays a result file holds, each with the name that lists it: what
// `ls` prints and `export` walks. Built from the file's directory and name
// lists only, so no array data is read.
#pragma once

#include <cstdint>
#include <k7m/file.hpp>
#include <optional>
#include <string>
#include <vector>

namespace k7m::inspector {

// An array's name and its position in that name's QEL-number list.
struct ArrayName {
    std::string name;
    std::int32_t index = 0;
};

struct ArrayEntry {
    std::int32_t qel_number = 0;
    std::optional<ArrayName> name;  // none when no name lists the number
    k7m::ArrayInfo info;

    // count × element size as stored on the file.
    std::uint64_t bytes() const { return info.bytes(); }
};

struct Catalogue {
    std::vector<std::string> names;   // the file's array names, in their order
    std::vector<ArrayEntry> entries;  // ascending QEL numbers
};

// Every array with a QEL number from 1 to the file's highest. A number listed
// by several names is given to the first name in the file's order.
Catalogue read_catalogue(k7m::File& file);

// The name that lists `number` as read_catalogue gives it; none if no name
// lists it.
std::optional<ArrayName> name_listing(k7m::File& file, std::int32_t number);

// The entries listed by any of `names`; throws InspectorError for a name the
// file does not have.
std::vector<ArrayEntry> entries_named(const Catalogue& catalogue,
                                      const std::vector<std::string>& names);

}  // namespace k7m::inspector
