#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "library_output_system.hpp"

namespace k7m::detail {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace

// ThreadSanitizer knows one table of descriptors per process: a thread's own
// would look to it like races on the same numbers. Its builds divert instead.
#if defined(__SANITIZE_THREAD__)
#define K7M_THREAD_OWN_DESCRIPTORS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define K7M_THREAD_OWN_DESCRIPTORS 0
#endif
#endif
#if !defined(K7M_THREAD_OWN_DESCRIPTORS) && defined(__linux__)
#define K7M_THREAD_OWN_DESCRIPTORS 1
#elif !defined(K7M_THREAD_OWN_DESCRIPTORS)
#define K7M_THREAD_OWN_DESCRIPTORS 0
#endif

bool give_thread_own_output(std::FILE* capture) {
#if K7M_THREAD_OWN_DESCRIPTORS
    if (::unshare(CLONE_FILES) != 0) return false;
    // The thread's table is a copy of the process's: it must not keep the
    // process's files open (a pipe whose end the process closes would never
    // see it closed). It keeps standard error for the sanitizers' reports.
    const int capture_fd = ::fileno(capture);
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0 || ::dup2(null_fd, kStandardInput) < 0 ||
        ::dup2(capture_fd, kStandardOutput) < 0)
        return false;
    // Closes everything above standard error but the capture, null_fd too.
    const auto keep = static_cast<unsigned>(capture_fd);
    int failed = 0;
    if (keep > kStandardError + 1) failed |= ::close_range(kStandardError + 1, keep - 1, 0);
    failed |= ::close_range(keep + 1, ~0U, 0);
    if (failed != 0) {  // a kernel without close_range: one by one
        rlimit open_files{};
        ::getrlimit(RLIMIT_NOFILE, &open_files);
        for (rlim_t fd = kStandardError + 1; fd < open_files.rlim_cur; ++fd)
            if (fd != keep) ::close(static_cast<int>(fd));
    }
    return true;
#else
    (void)capture;
    return false;
#endif
}

int divert_standard_output(std::FILE* capture) {
    const int saved = ::dup(kStandardOutput);
    if (saved < 0) return -1;
    if (::dup2(::fileno(capture), kStandardOutput) < 0) {
        ::close(saved);
        return -1;
    }
    return saved;
}

void restore_standard_output(int saved) {
    ::dup2(saved, kStandardOutput);
    ::close(saved);
}

std::string take_contents(std::FILE* capture) {
    const int fd = ::fileno(capture);
    std::string text;
    // Most calls print nothing: one look at the size then does.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size == 0) return text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(block, static_cast<std::size_t>(n));
        at += n;
    }
    if (::ftruncate(fd, 0) == 0) ::lseek(fd, 0, SEEK_SET);
    return text;
}

}  // namespace k7m::detail
