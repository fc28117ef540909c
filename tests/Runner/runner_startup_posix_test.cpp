// Start-up on POSIX systems: the library given must be the instance the
// runner is linked against (the loader's search path can pick another copy),
// and a removed working directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include "runner_test_support.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerProcess;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

// A directory of its own in the build tree, where the stand-in library lies:
// a hard link needs the same file system.
class BuildTreeDir {
  public:
    // For a library at /b/fake/lib.so and process 42 the path is /b/k7m_test_42. The process id
    // keeps test programs that run at once apart, but two objects alive in one process would share
    // the directory, and the first one destroyed would empty it for both.
    BuildTreeDir()
        : path_(fs::path(kLibrary).parent_path().parent_path() /
                ("k7m_test_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    ~BuildTreeDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(RunnerStartup, TheLibraryGivenMustBeTheInstanceTheRunnerIsLinkedAgainst) {
    BuildTreeDir dir;
    const fs::path copy_dir = dir.path() / "copy";
    fs::create_directories(copy_dir);
    const fs::path copy = copy_dir / fs::path(kLibrary).filename();
    fs::copy_file(kLibrary, copy);
    fs::create_symlink(kLibrary, dir.path() / "symlink.so");
    fs::create_hard_link(kLibrary, dir.path() / "hardlink.so");
    // The expected error text is compared whole, so both paths are resolved here; a build tree
    // reached through a symbolic link would otherwise be spelt differently.
    const std::string linked = fs::canonical(kLibrary).string();
    const std::string copied = fs::canonical(copy).string();
    struct Case {
        const char* label;
        std::vector<std::string> command;  // program and arguments
        std::string given;                 // the library the runner is given, canonical
        std::string linked;                // what the loader took; empty: the same instance
    };
    // A copy is a different file even with equal bytes, while both kinds of link lead to the same
    // one. The env case sets the search path for the runner alone, so the roles swap: the original
    // is given and the copy is loaded.
    const Case cases[] = {
        {"a copy elsewhere", {kRunner, copy.string()}, copied, linked},
        {"another copy found first by the loader",
         {"/usr/bin/env", "LD_LIBRARY_PATH=" + copy_dir.string(), kRunner, kLibrary},
         linked,
         copied},
        {"a symbolic link", {kRunner, (dir.path() / "symlink.so").string()}, "", ""},
        {"a hard link", {kRunner, (dir.path() / "hardlink.so").string()}, "", ""},
    };
    ScratchDir files;
    // The 131 must match the number that expect_linked_instance_answer looks for in the fourth
    // line of output.
    const std::string file = files.write("f", "maxarrs 131\nprogram 2\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunnerProcess p(c.command.front(), {c.command.begin() + 1, c.command.end()});
        expect_linked_instance_answer(p, file, c.given, c.linked, 5s);
    }
}

TEST(RunnerStartup, ARemovedWorkingDirectoryIsNamedAndAnAbsolutePathStillServes) {
    ScratchDir dir;
    struct Case {
        std::string library;
        bool starts;
    };
    const Case cases[] = {
        {kLibrary, true},
        {"fake/" + fs::path(kLibrary).filename().string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // The shell removes this directory in each round, so the same name can be created again
        // for the next case.
        const fs::path gone = dir.path() / "gone";
        fs::create_directory(gone);
        // After -c and the script, sh takes the remaining arguments as $0, $1 and $2: the
        // directory, the runner and the library. Because of exec the runner replaces the shell, so
        // the exit status read below is the runner's own.
        RunnerProcess p("/bin/sh", {"-c", "cd \"$0\" && rmdir \"$0\" && exec \"$1\" \"$2\"",
                                    gone.string(), kRunner, c.library});
        p.send_line("CALL GET_MAXARRS");
        p.send_line("EXIT");
        const auto out = read_lines(p, 100);
        const auto status = p.wait_exit(5s);
        ASSERT_TRUE(status.has_value());
        if (c.starts) {
            EXPECT_EQ(*status, 0);
            // No INITIALIZE was sent, so the query succeeds with "1" and reports 0 arrays; EXIT
            // adds no line.
            EXPECT_EQ(out, (std::vector<std::string>{"1", "0"}));
            EXPECT_EQ(p.error_output(), "");
        } else {
            EXPECT_NE(*status, 0);
            EXPECT_TRUE(out.empty());
            const std::string message =
                "Error in K7M runner, no current directory to resolve " + c.library + ": ";
            const std::string err = p.error_output();
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            EXPECT_EQ(err.rfind(message, 0), 0u) << err;
            // The extra 1 allows for the closing line feed, which alone would not count as a
            // reason.
            EXPECT_GT(err.size(), message.size() + 1) << "a reason follows: " << err;
        }
    }
}

}  // namespace
