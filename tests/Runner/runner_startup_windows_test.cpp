// Start-up on Windows: the library given must be the instance the runner is
// linked against. The loader takes the DLL beside the program first, so a
// copy of the DLL given from another folder, or a copy of the runner with a
// DLL of its own beside it, would make a second instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "runner_test_support.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerProcess;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

std::string canonical_text(const fs::path& path) {
    return fs::canonical(path).generic_string();
}

// The same path as Windows reads it: backslashes and upper case.
std::string other_spelling(const fs::path& path) {
    std::string text = fs::canonical(path).make_preferred().string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

TEST(RunnerStartup, TheLibraryGivenMustBeTheInstanceTheRunnerIsLinkedAgainst) {
    ScratchDir dir;
    const fs::path library_copy = dir.path() / "copy" / fs::path(kLibrary).filename();
    fs::create_directories(library_copy.parent_path());
    fs::copy_file(kLibrary, library_copy);
    // A runner of its own with a copy of the library beside it.
    const fs::path runner_copy = dir.path() / "runner" / fs::path(kRunner).filename();
    fs::create_directories(runner_copy.parent_path());
    fs::copy_file(kRunner, runner_copy);
    fs::copy_file(kLibrary, runner_copy.parent_path() / fs::path(kLibrary).filename());
    const fs::path beside_runner_copy = runner_copy.parent_path() / fs::path(kLibrary).filename();
    struct Case {
        const char* label;
        std::string runner;
        std::string library;  // the argument
        std::string given;    // how the message names it
        std::string linked;   // what the loader took; empty: the same instance
    };
    const Case cases[] = {
        {"the library beside the runner", kRunner, kLibrary, "", ""},
        {"the same file spelt otherwise", kRunner, other_spelling(kLibrary), "", ""},
        {"a copy in another folder", kRunner, library_copy.string(), canonical_text(library_copy),
         canonical_text(kLibrary)},
        {"a runner with another copy beside it", runner_copy.string(), kLibrary,
         canonical_text(kLibrary), canonical_text(beside_runner_copy)},
    };
    ScratchDir files;
    const std::string file = files.write("f", "maxarrs 131\nprogram 2\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunnerProcess p(c.runner, {c.library});
        expect_linked_instance_answer(p, file, c.given, c.linked, 10s);
    }
}

}  // namespace
