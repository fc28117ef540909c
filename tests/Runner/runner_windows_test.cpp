// What only Windows shows of the runner: text streams with CR LF line ends,
// the mutex return limit with the emulated named objects, and the shared
// directory "C:/ProgramData/Veltra/temp" that must exist.
// The second half renames that directory, so this program runs alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "access_list_windows.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerProcess;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Finished {
    DWORD status = 0;
    std::string out;
    std::string err;
};

// Runs the runner with its standard streams on files, so that the bytes it
// reads and writes are seen exactly as they travel.
Finished run_with_files(const ScratchDir& dir, const std::string& input) {
    const fs::path in = dir.write("stdin.txt", input);
    const fs::path out = dir.path() / "stdout.txt";
    const fs::path err = dir.path() / "stderr.txt";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring command_line =
        L"\"" + fs::path(kRunner).wstring() + L"\" \"" + fs::path(kLibrary).wstring() + L"\"";
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(fs::path(kRunner).c_str(), command_line.data(), nullptr,
                                          nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) ::CloseHandle(h);
    Finished done;
    if (!started) {
        ADD_FAILURE() << "cannot start " << kRunner << ": error " << ::GetLastError();
        return done;
    }
    if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the runner did not end within 30 s of its input's end";
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
    }
    ::GetExitCodeProcess(process.hProcess, &done.status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    done.out = file_text(out);
    done.err = file_text(err);
    return done;
}

TEST(WindowsLineEnds, CrLfEndsEachLineReadAndEachReplyWritten) {
    ScratchDir dir;
    const std::string script = dir.write("f", "maxarrs 42\nprogram 5\n");
    const auto run = run_with_files(
        dir, "INITIALIZE " + script + "\r\nCALL GET_MAXARRS\r\nCALL GET_PROGRAM\r\nEXIT\r\n");
    EXPECT_EQ(run.status, 0u) << run.err;
    // "1", the runner's name, then the two queries: every line ends with CR LF.
    ASSERT_EQ(run.out.size(), 3 + 42 + 3 + 4 + 3 + 15) << run.out;
    EXPECT_EQ(run.out.substr(0, 7), "1\r\nK7M_");
    EXPECT_EQ(run.out.substr(43), "\r\n1\r\n42\r\n1\r\nDORVEN/TIRPAN\r\n");
    EXPECT_EQ(run.err, "");
}

// Boost's emulated condition takes the mutex back inside its wait; the
// runner's limit must hold there too, or a client that dies holding the mutex
// would keep the runner for good.
TEST(WindowsHandshake, AClientThatDiesHoldingTheMutexEndsTheRunnerAfterTheLimit) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", "arrnames 150\n")).base_name;
    auto& p = session.process();
    p.send_line("GET_ARRNAMS");
    ASSERT_EQ(read_lines(p, 101).size(), 101u);
    // Another process acknowledges the batch and ends without unlocking.
    RunnerProcess client(K7M_HANDSHAKE_CLIENT, {base + "_mutex", base + "_cond", "keep"});
    ASSERT_EQ(client.read_line(10s), "ready");
    ASSERT_EQ(client.wait_exit(10s), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto status = p.wait_exit(30s);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status.has_value()) << "the runner still waits for its mutex";
    EXPECT_NE(*status, 0);
    // No upper bound but the wait above: under load the runner's ending may
    // lag its limit by any amount, and the message tells which limit ran out.
    EXPECT_GE(waited, 8s);  // the client's lock came before this clock started
    EXPECT_EQ(p.error_output(),
              "Exception: the client did not give the runner's mutex back within 10 s\n");
    EXPECT_TRUE(shared_objects_with(base).empty());
}

// Whether the file behind one of the runner's named objects grants nobody but
// its owner and SYSTEM; the access list read back when not.
std::string grants_beyond_owner(const std::string& name) {
    const HANDLE file = ::CreateFileW((kSharedDirectory / name).c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "cannot open " + name;
    const std::string text =
        qel::testing::grants_only_owner_and_system(file) ? "" : qel::testing::access_list_of(file);
    ::CloseHandle(file);
    return text;
}

// The shared directory is machine-wide: what the runner makes there must not
// take its access list from the folder.
TEST(WindowsOwnerOnly, MutexConditionAndSegmentGrantOnlyTheOwnerAndSystem) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", "arrnames 150\narray 1 3 300\n")).base_name;
    auto& p = session.process();
    p.send_line("GET_ARRNAMS");
    ASSERT_EQ(read_lines(p, 101).front(), "-100");
    for (const auto& name : {base + "_mutex", base + "_cond"})
        EXPECT_EQ(grants_beyond_owner(name), "") << name;
    session.acknowledge();
    ASSERT_EQ(read_lines(p, 51).front(), "50");
    session.acknowledge();
    const auto reply = session.pull_reply("PULL_ARRAY_N 1");
    ASSERT_TRUE(reply);
    SegmentCleanup cleanup;
    cleanup.add(reply->segment);
    EXPECT_EQ(grants_beyond_owner(reply->segment), "");
    EXPECT_EQ(read_segment(*reply).size(), 300u * 8);  // and the client trusts it
    EXPECT_EQ(session.exit(), 0);
}

// Moves the shared directory out of the way and puts it back.
class SharedDirectoryAway : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kSharedDirectory) && fs::exists(away_)) fs::rename(away_, kSharedDirectory);
        ASSERT_TRUE(fs::is_directory(kSharedDirectory)) << kSharedDirectory;
    }
    void TearDown() override {
        std::error_code ec;
        if (moved_) fs::rename(away_, kSharedDirectory, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    void move_away() {
        fs::rename(kSharedDirectory, away_);
        moved_ = true;
    }
    void put_back() {
        fs::rename(away_, kSharedDirectory);
        moved_ = false;
    }

  private:
    fs::path away_ = kSharedDirectory.string() + ".away";
    bool moved_ = false;
};

TEST_F(SharedDirectoryAway, MissingAtStartEndsTheRunnerWithoutAWord) {
    move_away();
    RunnerProcess p(kRunner, {kLibrary});
    p.close_input();
    EXPECT_TRUE(read_lines(p, 10).empty());
    const auto status = p.wait_exit(10s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_EQ(p.error_output(), "");
}

TEST_F(SharedDirectoryAway, GoneBeforeAPullEndsTheRunnerWithTheReason) {
    ScratchDir dir;
    std::string base;
    {
        Session session(kRunner, kLibrary);
        base = session.initialize(dir.write("f", "array 3 3 1500\n")).base_name;
        move_away();
        auto& p = session.process();
        p.send_line("PULL_ARRAY_N 3");
        EXPECT_TRUE(read_lines(p, 10).empty());
        const auto status = p.wait_exit(10s);
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        const std::string err = p.error_output();
        EXPECT_EQ(err.rfind("Exception: ", 0), 0u) << err;
        EXPECT_GT(err.size(), std::string("Exception: \n").size());
        put_back();
    }
    // The runner could not remove its objects from a folder that was gone;
    // its client removes them once the folder is back.
    EXPECT_TRUE(shared_objects_with(base).empty());
}

}  // namespace
