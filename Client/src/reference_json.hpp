// What make_references learns of each file, and the JSON text of a reference
// set written from it (<k7m/references.hpp> says what the set holds); apart
// from the reading, so that the writing sees plain values only.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "k7m/file.hpp"
#include "k7m/variables.hpp"

namespace k7m::detail {

// A variable of the layout with the bytes of each of its rows.
struct ReferencedVariable {
    Variable variable;
    std::vector<DataRange> rows;  // one per QEL number of the variable
};

// One file of a set: its target, the facts the group's attributes give, and
// what its references describe.
struct ReferencedFile {
    std::string target;  // the path or URL the references name
    std::string program, time_stamp;
    std::int32_t highest_qel_number = 0;
    std::vector<std::string> header, geometry_names, result_names;
    std::endian order = std::endian::little;
    std::size_t steps = 0;
    std::vector<ReferencedVariable> variables;
    std::vector<std::string> skipped;  // the layout's, then what cannot be referenced
};

// The set of `files`: one file's set, or (with several) the combined one,
// whose layouts the caller found to agree.
std::string reference_json(std::span<const ReferencedFile> files);

}  // namespace k7m::detail
