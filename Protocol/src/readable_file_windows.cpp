#include <filesystem>
#include <fstream>
#include <system_error>

#include "readable_file.hpp"

namespace k7m::protocol {

// Only a regular file (links followed) is opened: a pipe or device could block
// the open or the library's reads.
std::optional<Unreadable> unreadable_reason(const std::string& path) {
    const auto failure = [](std::errc code) {
        return Unreadable{std::make_error_code(code).message(), static_cast<int>(code)};
    };
    if (path.find('\0') != std::string::npos) return failure(std::errc::invalid_argument);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return failure(std::errc::no_such_file_or_directory);
    if (ec) return Unreadable{ec.message()};
    if (status.type() == std::filesystem::file_type::directory)
        return failure(std::errc::is_a_directory);
    if (status.type() != std::filesystem::file_type::regular)
        return Unreadable{"not a regular file"};
    std::ifstream probe(path, std::ios::in | std::ios::binary);
    if (!probe.is_open()) return failure(std::errc::permission_denied);
    return std::nullopt;
}

}  // namespace k7m::protocol
