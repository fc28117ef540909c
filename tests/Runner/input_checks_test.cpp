// What the runner refuses before it asks the library: texts no array can be
// called, result paths the library would cut or trim, and paths that are no
// regular file (a named pipe would block the open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "array_name.hpp"
#include "readable_file.hpp"
#include "result_path.hpp"
#include "runner_test_support.hpp"

namespace {

using namespace k7m::test;

TEST(ArrayName, OnlyOneToEightPrintableNonBlankBytes) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"STEPDP", true},
        {"A", true},
        {"ABCDEFGH", true},
        {"!~#%0aZz", true},
        {"", false},
        {"ABCDEFGHI", false},
        {"A B", false},
        {" STEPDP", false},
        {"STEPDP ", false},
        {"\tSTEPDP", false},
        {"STEP\x7f", false},
        {"ST\xc3\xa9P", false},  // UTF-8 bytes are outside '!'..'~'
        {std::string("STEP\0DP", 7), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7m::can_name_an_array(c.name, 8), c.accepted) << '"' << c.name << '"';
}

TEST(ResultPath, TheLibraryTakesItWholeOrNotAtAll) {
    const std::string longest(k7m::kLongestResultPath, 'x');
    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {"/data/run.qel", true},
        {"run.qel", true},
        {"/data/a b.qel", true},  // blanks inside stay
        {longest, true},
        {longest + "y", false},  // the file library would open the first 255 bytes
        {std::string(259, 'x'), false},
        {std::string(300, 'x'), false},
        {"", false},
        {" /data/run.qel", false},  // the file library drops blanks at either end
        {"/data/run.qel ", false},
        {std::string("/data/run.qel\0.txt", 18), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7m::library_takes_whole(c.path), c.accepted)
            << c.path.size() << " bytes: " << c.path;
}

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
        auto check = std::async(std::launch::async, [&] { return k7m::opens_for_reading(c.path); });
        if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on " << c.path;
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(check.get(), c.readable) << c.path;
    }
}

}  // namespace
