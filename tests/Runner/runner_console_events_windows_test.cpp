// A runner's console closed, its user logging off, the system shutting down:
// the runner tears down as on Ctrl+C and leaves nothing in the shared
// directory, whether it waits for a command or for an acknowledgement.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "runner_test_support.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

// Windows delivers a console event by starting kernelbase's CtrlRoutine in the
// process, with the event as its argument; system DLLs sit at the same
// address in every process, so this process can do the same.
void send_console_event(pid_t process, DWORD event) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    ASSERT_NE(routine, nullptr) << "kernelbase.dll has no CtrlRoutine";
    const HANDLE thread = ::CreateRemoteThread(
        reinterpret_cast<HANDLE>(process), nullptr, 0, routine,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
    ASSERT_NE(thread, nullptr) << "cannot start a thread in the runner: error " << ::GetLastError();
    ::CloseHandle(thread);
}

struct Event {
    DWORD code;
    const char* name;
    int status;  // 128 + 1 for the console going away, 128 + SIGINT for Ctrl+C
};

const Event kEvents[] = {{CTRL_CLOSE_EVENT, "close", 129},
                         {CTRL_LOGOFF_EVENT, "log-off", 129},
                         {CTRL_SHUTDOWN_EVENT, "shutdown", 129},
                         {CTRL_C_EVENT, "Ctrl+C", 130}};

void expect_torn_down(Session& session, const std::string& base, const Event& event) {
    send_console_event(session.process().pid(), event.code);
    const auto status = session.process().wait_exit(10s);
    ASSERT_TRUE(status.has_value())
        << "the runner did not end within 10 s of the " << event.name << " event";
    EXPECT_EQ(*status, event.status) << event.name;
    EXPECT_TRUE(shared_objects_with(base).empty()) << event.name;
}

TEST(ConsoleEvents, EndTheRunnerWaitingForACommandWithNothingLeft) {
    ScratchDir dir;
    const std::string file = dir.write("f", "array 3 3 1500\n");
    for (const Event& event : kEvents) {
        Session session(kRunner, kLibrary);
        const auto base = session.initialize(file).base_name;
        ASSERT_FALSE(shared_objects_with(base).empty());  // its mutex and condition
        expect_torn_down(session, base, event);
    }
}

TEST(ConsoleEvents, EndTheRunnerWaitingForAnAcknowledgementWithNothingLeft) {
    ScratchDir dir;
    const std::string file = dir.write("f", "arrnames 150\n");
    for (const Event& event : {kEvents[0], kEvents[3]}) {
        Session session(kRunner, kLibrary);
        const auto base = session.initialize(file).base_name;
        session.process().send_line("GET_ARRNAMS");
        ASSERT_EQ(read_lines(session.process(), 101).size(), 101u);  // a batch to acknowledge
        expect_torn_down(session, base, event);
    }
}

}  // namespace
