#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "readable_file.hpp"

namespace k7m {

// Opened without waiting and then asked what it is, so that a file swapped
// for a pipe between a look and the open cannot block either.
bool opens_for_reading(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;  // would open a shorter path
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace k7m
