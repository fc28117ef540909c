// The end of a child process, for tests that adopt orphaned runners.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace k7m::test {

// Waits for a child of ours; its exit status (128 + signal when killed), or
// -1000 when it is still running after `timeout`.
inline int wait_child(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1000;
}

}  // namespace k7m::test
