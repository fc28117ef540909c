/*
 * Implements the system-file half of RecordFile with positioned POSIX calls, so no transfer
 * depends on or moves a shared file position. Reads and writes loop until the request is met,
 * because one call may move fewer bytes or be interrupted by a signal. The byte counts stay
 * accurate on failure, which lets the record layer report how many whole records got through.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "record_file.hpp"
#include "record_file_detail.hpp"

namespace qel::platform {
namespace {

int last_error() {
    // Callers take 0 as success, so a failure must yield a positive code even if errno is not set.
    return errno > 0 ? errno : EIO;
}

int open_flags(OpenStatus status) {
    switch (status) {
        case OpenStatus::Old:
            return 0;
        case OpenStatus::New:
            // O_EXCL makes the existence check and the creation one atomic step, so New never
            // opens an existing file.
            return O_CREAT | O_EXCL;
        case OpenStatus::Unknown:
            return O_CREAT;
    }
    return 0;
}

}  // namespace

namespace detail {

int open_system_file(const std::string& path, OpenStatus status, std::intptr_t& file,
                     bool& writable) {
    const int extra = open_flags(status) | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | extra, 0644);
    writable = fd >= 0;
    // Only refusals of write access are retried read-only; a missing file, for instance, is
    // reported at once. New is excluded because it must create the file, and the retry carries no
    // O_CREAT.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) &&
        status != OpenStatus::New) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return last_error();
    file = fd;
    return 0;
}

int read_at(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes,
            std::size_t& got) {
    got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(static_cast<int>(file), bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        // Zero bytes means the end of the file: a short `got` with return 0, not an error.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int write_at(std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes,
             std::span<const std::byte> padding, std::size_t& put) {
    // iovec has no const form; pwritev only reads from these buffers.
    std::array<iovec, 2> parts{iovec{const_cast<std::byte*>(bytes.data()), bytes.size()},
                               iovec{const_cast<std::byte*>(padding.data()), padding.size()}};
    const std::size_t total = bytes.size() + padding.size();
    put = 0;
    while (put < total) {
        // Skip what earlier partial writes already moved.
        std::array<iovec, 2> rest = parts;
        // Finds where to resume. With 1000 data bytes, 24 of padding and put = 1010, the data part
        // is passed over, skip becomes 10, and the last 14 padding bytes are written. The bound on
        // `first` keeps it within the two parts.
        std::size_t skip = put;
        int first = 0;
        while (skip >= rest[first].iov_len && first < 1) skip -= rest[first++].iov_len;
        rest[first].iov_base = static_cast<std::byte*>(rest[first].iov_base) + skip;
        rest[first].iov_len -= skip;
        const ssize_t n = ::pwritev(static_cast<int>(file), rest.data() + first, 2 - first,
                                    static_cast<off_t>(offset + put));
        if (n < 0 && errno == EINTR) continue;
        // A write that moves nothing counts as EIO; going round again could loop forever.
        if (n <= 0) return n < 0 ? last_error() : EIO;
        put += static_cast<std::size_t>(n);
    }
    return 0;
}

int close_system_file(std::intptr_t file) {
    return ::close(static_cast<int>(file)) == 0 ? 0 : last_error();
}

std::int64_t system_file_size(std::intptr_t file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace detail

}  // namespace qel::platform
