// A stand-in runner for fuzz_replies: writes the file named by its argument
// (where the real runner takes the result library) to standard output as its
// replies, whatever it is asked, and ends its output. It then reads commands
// until EXIT or the end of its input, and ends: while the client still asks,
// the runner is there to be asked, as a real one is, so that the replies the
// fuzzer wrote for later questions are read; once they run out the client
// sees the output end.
//
// It starts once per input, so its start is most of an input's cost. On
// x86-64 Linux it is built without the C library (see CMakeLists.txt): the C
// library's start-up alone takes about 0.7 ms there, most of it in the
// processor queries that size its caches, each a trap on a virtual machine;
// this start takes some 20 microseconds.
#include <cstddef>

#include "protocol.hpp"

namespace {

// Watches the commands for a line that is EXIT, a character at a time.
class ExitWatch {
  public:
    // True when `c` ends the line EXIT.
    bool take(char c) {
        constexpr std::string_view exit = k7m::protocol::kExit;
        if (c == '\n') {
            const bool is_exit = !differs_ && matched_ == exit.size();
            matched_ = 0;
            differs_ = false;
            return is_exit;
        }
        if (!differs_ && matched_ < exit.size() && c == exit[matched_])
            ++matched_;
        else
            differs_ = true;
        return false;
    }

  private:
    std::size_t matched_ = 0;
    bool differs_ = false;
};

}  // namespace

#if defined(__linux__) && defined(__x86_64__) && defined(QEL_FAKE_RUNNER_BARE)

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>

namespace {

long system_call(long number, long a = 0, long b = 0, long c = 0) {
    long result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c)
                 : "rcx", "r11", "memory");
    return result;
}

[[noreturn]] void end(int status) {
    system_call(SYS_exit_group, status);
    __builtin_unreachable();
}

// Reads up to `size` bytes, again after an interruption; 0 at the end or on an error.
long read_some(long fd, char* buffer, long size) {
    long n = 0;
    do {
        n = system_call(SYS_read, fd, reinterpret_cast<long>(buffer), size);
    } while (n == -EINTR);
    return n < 0 ? 0 : n;
}

bool write_all(const char* data, long size) {
    while (size > 0) {
        const long n = system_call(SYS_write, 1, reinterpret_cast<long>(data), size);
        if (n == -EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

char buffer[4096];

}  // namespace

// The process's first code: the stack holds the argument count, then the arguments.
extern "C" [[noreturn]] void qel_fake_runner_start(const long* stack) {
    if (stack[0] < 2) end(2);
    const char* path = reinterpret_cast<const char* const*>(stack + 1)[1];
    const long replies = system_call(SYS_open, reinterpret_cast<long>(path), O_RDONLY);
    if (replies < 0) end(2);
    for (long n = 0; (n = read_some(replies, buffer, sizeof buffer)) > 0;)
        if (!write_all(buffer, n)) end(1);
    system_call(SYS_close, 1);
    ExitWatch watch;
    for (long n = 0; (n = read_some(0, buffer, sizeof buffer)) > 0;)
        for (long i = 0; i < n; ++i)
            if (watch.take(buffer[i])) end(0);
    end(0);
}

// The entry point passes the stack as it was found, aligned for the call.
asm(".globl _start\n"
    "_start:\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call qel_fake_runner_start\n");

#else

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* replies = std::fopen(argv[1], "rb");
    if (replies == nullptr) return 2;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, replies)) > 0)
        std::fwrite(buffer, 1, n, stdout);
    std::fclose(replies);
    std::fclose(stdout);
    ExitWatch watch;
    for (int c = 0; (c = std::getchar()) != EOF;)
        if (watch.take(static_cast<char>(c))) return 0;
    return 0;
}

#endif
