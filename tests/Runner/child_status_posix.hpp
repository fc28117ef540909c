// The end of a child process, for tests that adopt orphaned runners.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace k7m::testing {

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

// A forked child that reports to this process through a pipe.
struct ReportingChild {
    pid_t pid = -1;   // -1 when the pipe or the fork failed
    int report = -1;  // the pipe's reading end, in this process
};

// Forks a child that runs `body` with the pipe's writing end; `body` ends the
// child (_exit, or a signal).
template <class Body>
ReportingChild fork_reporting(Body&& body) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        body(channel[1]);
        ::_exit(3);
    }
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return {};
    }
    return {pid, channel[0]};
}

// What the child wrote in one write (at most 255 bytes; empty if nothing
// came); closes the reading end.
inline std::string read_report(int report) {
    char buffer[256] = {};
    const ssize_t got = ::read(report, buffer, sizeof buffer - 1);
    ::close(report);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace k7m::testing
