#include <filesystem>
#include <fstream>
#include <system_error>

#include "readable_file.hpp"

namespace k7m {

// Only a regular file (links followed) is opened: a pipe or device could block
// the open or the library's reads.
bool opens_for_reading(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;  // would open a shorter path
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream probe(path, std::ios::in | std::ios::binary);
    return probe.is_open();
}

}  // namespace k7m
