#include "readable_file.hpp"

#if defined(_WIN32)
#include <boost/filesystem/operations.hpp>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace k7m {

#if defined(_WIN32)

bool opens_for_reading(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;  // would open a shorter path
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream probe(path, std::ios::in | std::ios::binary);
    return probe.is_open();
}

#else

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

#endif

}  // namespace k7m
