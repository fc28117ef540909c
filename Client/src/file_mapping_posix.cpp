#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_mapping.hpp"
#include "k7m/errors.hpp"

namespace k7m::detail {

namespace {

[[noreturn]] void refused(const std::string& path, int error) {
    throw ResourceError(path + ": the file cannot be mapped: " + std::strerror(error));
}

}  // namespace

FileMapping::FileMapping(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) refused(path, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        refused(path, error);
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ > 0) {
        void* start = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        const int error = errno;
        ::close(fd);
        if (start == MAP_FAILED) refused(path, error);
        start_ = static_cast<const std::byte*>(start);
    } else {
        ::close(fd);
    }
}

FileMapping::~FileMapping() {
    if (start_ != nullptr) ::munmap(const_cast<std::byte*>(start_), size_);
}

}  // namespace k7m::detail
