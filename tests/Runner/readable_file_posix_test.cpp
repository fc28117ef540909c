// Paths that are no regular file are refused before the library opens them:
// a named pipe without a writer would block the open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "readable_file.hpp"
#include "runner_test_support.hpp"

namespace {

using namespace k7m::testing;

TEST(ReadableFile, OnlyRegularFilesWithoutBlocking) {
    ScratchDir dir;
    const std::string file = dir.write("f.qel", "content");
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(file, dir.path() / "link_to_file");
    fs::create_symlink(fifo, dir.path() / "link_to_pipe");
    struct Case {
        std::string path;
        bool readable;
    };
    const Case cases[] = {
        {file, true},
        {(dir.path() / "link_to_file").string(), true},
        {fifo.string(), false},
        {(dir.path() / "link_to_pipe").string(), false},
        {(dir.path() / "sub").string(), false},
        {(dir.path() / "missing").string(), false},
        {"/dev/null", false},
        {file + std::string("\0x", 2), false},
    };
    for (const auto& c : cases) {
        // A check that blocks runs apart, with a limit; a writer that comes and
        // goes then releases it, so that the test fails instead of hanging.
        auto check = std::async(std::launch::async,
                                [&] { return k7m::protocol::opens_for_reading(c.path); });
        if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on " << c.path;
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(check.get(), c.readable) << c.path;
    }
}

}  // namespace
