// The library a client names for a runner must be the file the runner's
// loader takes: beside the runner first, then the library folder of its
// install prefix, seen from the runner's real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <k7m/installation.hpp>
#include <string>
#include <vector>

#include "runner_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using k7m::testing::ScratchDir;

const fs::path kBeside = "prefix/bin";
const fs::path kInstalled = (kBeside / K7M_INSTALLED_LIBRARY_FOLDER).lexically_normal();

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(LibraryForRunner, FollowsTheLoadersSearchOrder) {
    const struct {
        const char* layout;
        std::vector<fs::path> libraries;  // folders that hold the library
        fs::path expected;                // folder of the library named
    } cases[] = {
        {"build tree: beside the runner", {kBeside}, kBeside},
        {"installed: the prefix's library folder", {kInstalled}, kInstalled},
        {"both: beside comes first, as for the loader", {kBeside, kInstalled}, kBeside},
        {"none: beside, so that the runner names what is missing", {}, kBeside},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const fs::path root = fs::canonical(dir.path());
        touch(root / kBeside / "k7m_runner");
        for (const auto& folder : c.libraries) touch(root / folder / K7M_LIBRARY_FILE);
        EXPECT_EQ(k7m::library_for_runner(root / kBeside / "k7m_runner"),
                  root / c.expected / K7M_LIBRARY_FILE)
            << c.layout;
    }
}

TEST(LibraryForRunner, TakesTheFolderOfARunnerReachedThroughALink) {
    ScratchDir dir;
    const fs::path root = fs::canonical(dir.path());
    touch(root / kBeside / "k7m_runner");
    touch(root / kInstalled / K7M_LIBRARY_FILE);
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(root / kBeside / "k7m_runner", root / "elsewhere" / "k7m_runner");
    EXPECT_EQ(k7m::library_for_runner(root / "elsewhere" / "k7m_runner"),
              root / kInstalled / K7M_LIBRARY_FILE);
}

}  // namespace
