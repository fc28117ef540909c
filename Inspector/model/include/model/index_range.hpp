// A half-open range of indices given on the command line as "A:B", like a
// Python slice: the load steps of `dump --steps` and the elements of
// `dump --range`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace k7m::inspector {

// Indices first ... end-1.
struct IndexRange {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t count() const { return end - first; }
};

// "A:B" of `size` indices (A defaults to 0, B to `size`). Throws
// InspectorError, naming `option`, the `forms` it takes and `noun`
// ("--steps", "all or A:B", "steps"), for anything else, for a range beyond
// `size` and for an empty one.
IndexRange parse_index_range(std::string_view text, std::size_t size, std::string_view option,
                             std::string_view forms, std::string_view noun);

}  // namespace k7m::inspector
