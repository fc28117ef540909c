// The data manager's book-keeping records (counters and packed names) read
// straight from the open result file.
#pragma once

#include <cstdint>
#include <vector>

#include "library_state.hpp"

namespace qel::core {

struct FileDirectory {
    std::vector<std::int32_t> numqel;  // NUMQEL: the counters
    std::vector<std::int32_t> names;   // IARRNM: 2 words per name
    std::int32_t count = 0;            // N: number of names read
};

// Reads NUMQEL and IARRNM from the file open on the result unit. N is taken
// from NUMQEL but never beyond what IARRNM and the file really hold,
// so nothing is allocated on a count the file cannot back. Failed reads are
// reported on the error channel and leave zeros.
FileDirectory read_file_directory(const LibraryContext& context);

}  // namespace qel::core
