// Paths that are no regular file are refused before the library opens them:
// a named pipe waits for its server's other end, a device may never answer.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>

#include "readable_file.hpp"
#include "runner_test_support.hpp"

namespace {

using namespace k7m::testing;

// The server end of a named pipe of the test's own, closed with it.
class PipeServer {
  public:
    explicit PipeServer(const std::wstring& name)
        : handle_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 4096, 4096, 0, nullptr)) {}
    ~PipeServer() {
        if (valid()) ::CloseHandle(handle_);
    }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

TEST(ReadableFile, OnlyRegularFilesWithoutBlocking) {
    ScratchDir dir;
    const std::string file = dir.write("f.qel", "content");
    fs::create_directory(dir.path() / "sub");
    const std::string pipe =
        "\\\\.\\pipe\\k7m_readable_file_test_" + std::to_string(::GetCurrentProcessId());
    PipeServer server(std::wstring(pipe.begin(), pipe.end()));
    ASSERT_TRUE(server.valid()) << "cannot make the pipe " << pipe << ": " << ::GetLastError();
    struct Case {
        std::string path;
        bool readable;
    };
    const Case cases[] = {
        {file, true},
        {fs::path(file).generic_string(), true},
        {pipe, false},
        {"NUL", false},
        {"CON", false},
        {(dir.path() / "sub").string(), false},
        {(dir.path() / "missing").string(), false},
        {file + std::string("\0x", 2), false},
    };
    for (const auto& c : cases) {
        // A check that blocks runs apart, with a limit; a client that comes and
        // goes then releases it, so that the test fails instead of hanging.
        auto check = std::async(std::launch::async,
                                [&] { return k7m::protocol::opens_for_reading(c.path); });
        if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on " << c.path;
            ::CloseHandle(
                ::CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        }
        EXPECT_EQ(check.get(), c.readable) << c.path;
    }
}

}  // namespace
