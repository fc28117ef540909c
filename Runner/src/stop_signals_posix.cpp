#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "stop_signals.hpp"

namespace k7m {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
int g_empty_input = -1;

// Async-signal-safe: a store and dup2 only.
extern "C" void note_stop_signal(int signal) {
    const int saved = errno;
    g_stop_signal = signal;
    if (g_empty_input >= 0) ::dup2(g_empty_input, STDIN_FILENO);
    errno = saved;
}

}  // namespace

void catch_stop_signals() {
    g_empty_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, s);
    // No SA_RESTART: a read or write the signal interrupts returns at once.
    action.sa_flags = 0;
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal the starting process ignores (nohup, a background job)
        // stays ignored.
        struct sigaction inherited {};
        if (::sigaction(s, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

int stop_signal() {
    return g_stop_signal;
}

}  // namespace k7m
