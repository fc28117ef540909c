#include "readable_file.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace k7m {

bool opens_for_reading(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream probe(path, std::ios::in | std::ios::binary);
    return probe.is_open();
}

}  // namespace k7m
