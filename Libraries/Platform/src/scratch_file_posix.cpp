#include "scratch_file.hpp"

namespace qel::platform {

// tmpfile() already makes its file owner-only (0600 at most, whatever the
// umask) and without a name anyone could open it by.
std::FILE* open_scratch_file() {
    return std::tmpfile();
}

}  // namespace qel::platform
