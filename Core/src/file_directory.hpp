// The data manager's book-keeping records 101 (counters) and 103 (packed
// names) read straight from the result file, and the frame of opening and
// closing the result file that several exports share.
#pragma once

#include <cstdint>
#include <vector>

#include "library_state.hpp"

namespace qel::core {

struct FileDirectory {
    std::vector<std::int32_t> numqel;  // record 101, 20 words
    std::vector<std::int32_t> names;   // record 103, 2 words per name
    std::int32_t count = 0;            // N: number of names read
};

// Length in bytes of the file open on `unit` as it is now (0 when none).
std::int64_t open_file_bytes(int unit);

// Reads records 101 and 103 from the file open on the result unit. N is taken
// from record 101 but never beyond what record 103 and the file really hold,
// so nothing is allocated on a count the file cannot back. Failed reads are
// reported on the error channel and leave zeros.
FileDirectory read_file_directory(const LibraryContext& context);

// Closes the result unit; the outcome becomes the library status.
void close_result_file(LibraryContext& context);

// Opens the stored path on the result unit; the outcome becomes the library status.
void open_result_file(LibraryContext& context);

}  // namespace qel::core
