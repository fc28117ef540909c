#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "readable_file.hpp"

namespace k7m::protocol {

// Opened without waiting and then asked what it is, so that a file swapped
// for a pipe between a look and the open cannot block either.
std::optional<Unreadable> unreadable_reason(const std::string& path) {
    if (path.find('\0') != std::string::npos) return Unreadable{"a NUL byte in the path", EINVAL};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Unreadable{std::generic_category().message(errno), errno};
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (known && S_ISDIR(info.st_mode))
        return Unreadable{std::generic_category().message(EISDIR), EISDIR};
    if (!known || !S_ISREG(info.st_mode)) return Unreadable{"not a regular file"};
    return std::nullopt;
}

}  // namespace k7m::protocol
