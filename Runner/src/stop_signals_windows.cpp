#include <csignal>
#include <initializer_list>

#include "stop_signals.hpp"

namespace k7m {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void note_stop_signal(int signal) {
    g_stop_signal = signal;
}

}  // namespace

// Ctrl+C and an explicit SIGTERM; the console's own events (closing the
// window, logging off) are not caught yet.
void catch_stop_signals() {
    for (const int s : {SIGINT, SIGTERM}) {
        if (std::signal(s, note_stop_signal) == SIG_IGN) std::signal(s, SIG_IGN);
    }
}

int stop_signal() {
    return g_stop_signal;
}

}  // namespace k7m
