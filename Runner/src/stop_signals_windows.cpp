#include <windows.h>

#include <atomic>
#include <csignal>

#include "stop_signals.hpp"

namespace k7m {

namespace {

// The console went away (window closed, log-off, shutdown): the runner ends
// with 128 + 1, as a POSIX runner whose terminal hung up.
constexpr int kHangUp = 1;
// Windows ends a process 5 s after a closing event reached it; the tear-down
// has to be done before then.
constexpr DWORD kClosingGraceMs = 4500;
constexpr DWORD kCancelRepeatMs = 50;

std::atomic<int> g_stop_signal{0};
// Set once the command loop has seen the stop: no read needs cancelling then.
std::atomic<bool> g_stop_seen{false};
HANDLE g_main_thread = nullptr;

extern "C" void note_stop_signal(int signal) {
    g_stop_signal = signal;
}

// The command loop may be blocked reading its input, or about to be: its read
// is cancelled until it has seen the stop, so it finds its input ended.
void wake_command_loop(ULONGLONG give_up) {
    while (!g_stop_seen && ::GetTickCount64() < give_up) {
        if (g_main_thread != nullptr) ::CancelSynchronousIo(g_main_thread);
        ::Sleep(kCancelRepeatMs);
    }
}

// Console events come on a thread of their own. After a closing event
// Windows ends the process as soon as the handler returns, so the handler
// waits here; the process ends when the runner's tear-down is done.
BOOL WINAPI on_console_event(DWORD event) {
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!closing && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int expected = 0;
    g_stop_signal.compare_exchange_strong(expected, closing ? kHangUp : SIGINT);
    const ULONGLONG give_up = ::GetTickCount64() + kClosingGraceMs;
    wake_command_loop(give_up);
    if (closing) {
        const ULONGLONG now = ::GetTickCount64();
        if (now < give_up) ::Sleep(static_cast<DWORD>(give_up - now));
    }
    return TRUE;
}

}  // namespace

void catch_stop_signals() {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                      &g_main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    // A raised SIGTERM (the console events cover Ctrl+C).
    if (std::signal(SIGTERM, note_stop_signal) == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

int stop_signal() {
    const int signal = g_stop_signal;
    if (signal != 0) g_stop_seen = true;
    return signal;
}

}  // namespace k7m
