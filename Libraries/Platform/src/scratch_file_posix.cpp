#include "scratch_file.hpp"

namespace qel::platform {

std::FILE* open_scratch_file() {
    return std::tmpfile();
}

}  // namespace qel::platform
