// A stand-in runner for fuzz_replies: writes the file named by its argument
// (where the real runner takes the result library) to standard output as its
// replies, whatever it is asked, and ends. The client sees a runner that says
// anything and then goes.
//
// It starts once per input, so its start is most of an input's cost. On
// x86-64 Linux it is built without the C library (see CMakeLists.txt): the C
// library's start-up alone takes about 0.7 ms there, most of it in the
// processor queries that size its caches, each a trap on a virtual machine;
// this start takes some 20 microseconds.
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

}  // namespace

// The process's first code: the stack holds the argument count, then the arguments.
extern "C" [[noreturn]] void qel_fake_runner_start(const long* stack) {
    if (stack[0] < 2) end(2);
    const char* path = reinterpret_cast<const char* const*>(stack + 1)[1];
    const long replies = system_call(SYS_open, reinterpret_cast<long>(path), O_RDONLY);
    if (replies < 0) end(2);
    static char buffer[4096];
    for (;;) {
        const long n =
            system_call(SYS_read, replies, reinterpret_cast<long>(buffer), sizeof buffer);
        if (n == -EINTR) continue;
        if (n <= 0) end(n == 0 ? 0 : 2);
        if (!write_all(buffer, n)) end(1);
    }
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
    return 0;
}

#endif
