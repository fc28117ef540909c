// Every object a runner makes in the shared folder is its owner's alone,
// whatever umask it was started under: mode 0600, the runner's user, and
// another account cannot open it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

// The runner inherits `mask`; the test's own umask comes back at once.
std::unique_ptr<Session> start_under_umask(mode_t mask) {
    const mode_t before = ::umask(mask);
    auto session = std::make_unique<Session>(kRunner, kLibrary);
    ::umask(before);
    return session;
}

void expect_owner_only(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        struct stat status {};
        ASSERT_EQ(::stat((kSharedDirectory / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name << ": mode " << std::oct << status.st_mode;
        EXPECT_EQ(status.st_uid, ::geteuid()) << name;
    }
}

bool can_act_as_nobody() {
    return ::geteuid() == 0 && std::system("command -v runuser >/dev/null 2>&1") == 0;
}

// Whether the account nobody can open `file` for reading.
bool nobody_can_read(const fs::path& file) {
    const std::string command = "runuser -u nobody -- cat '" + file.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The names must not open for nobody; a file anyone may read first shows
// that acting as nobody works at all.
void expect_closed_to_others(const std::vector<std::string>& names) {
    const fs::path open_file = kSharedDirectory / ("k7m_open_" + std::to_string(::getpid()));
    std::ofstream(open_file) << "x";
    fs::permissions(open_file, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(nobody_can_read(open_file));
    fs::remove(open_file);
    for (const auto& name : names) EXPECT_FALSE(nobody_can_read(kSharedDirectory / name)) << name;
}

// The runner started under `mask` lists and pulls; `check` sees its named
// objects while it waits in the list, then the segment of the pull.
void list_and_pull(mode_t mask, void (*check)(const std::vector<std::string>&)) {
    ScratchDir dir;
    const auto session = start_under_umask(mask);
    const auto base =
        session->initialize(dir.write("f", "arrnames 150\narray 1 3 300\n")).base_name;
    auto& p = session->process();
    p.send_line("GET_ARRNAMS");
    ASSERT_EQ(read_lines(p, 101).front(), "-100");
    // The runner now waits for the acknowledgement of the first batch.
    const auto named = shared_objects_with(base);
    ASSERT_EQ(named.size(), 2u);  // the mutex and the condition
    check(named);
    session->acknowledge();
    ASSERT_EQ(read_lines(p, 51).front(), "50");
    session->acknowledge();

    const auto reply = session->pull_reply("PULL_ARRAY_N 1");
    ASSERT_TRUE(reply);
    SegmentCleanup cleanup;
    cleanup.add(reply->segment);
    check({reply->segment});
    EXPECT_EQ(read_segment(*reply).size(), 300u * 8);  // the owner still reads it
    EXPECT_EQ(session->exit(), 0);
}

class OwnerOnlyObjects : public ::testing::TestWithParam<mode_t> {};

TEST_P(OwnerOnlyObjects, DuringAListAndAfterAPull) {
    list_and_pull(GetParam(), expect_owner_only);
}

TEST_P(OwnerOnlyObjects, ClosedToAnotherAccount) {
    if (!can_act_as_nobody()) GTEST_SKIP() << "the open as another account: needs root and runuser";
    list_and_pull(GetParam(), expect_closed_to_others);
}

// Another account plants a file and a symbolic link under names derived from
// the runner's base name, which anyone can read off the shared folder: every
// pull still succeeds, since a segment is built under a name drawn for it.
TEST(PlantedNames, FilesOfAnotherAccountUnderNamesFromTheBaseBreakNoPull) {
    if (!can_act_as_nobody())
        GTEST_SKIP() << "planting names as another account needs root and runuser";
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", "array 1 3 300\n")).base_name;
    const std::string file = (kSharedDirectory / (base + "_pending")).string();
    const std::string link = (kSharedDirectory / (base + "_segment")).string();
    SegmentCleanup planted;
    planted.add(base + "_pending");
    planted.add(base + "_segment");
    const std::string as_nobody =
        "runuser -u nobody -- sh -c 'echo x > " + file + " && ln -s " + file + " " + link + "'";
    ASSERT_EQ(std::system(as_nobody.c_str()), 0);
    for (int pull = 0; pull < 2; ++pull) {
        const auto pulled = pull_n(session, 1);
        ASSERT_TRUE(pulled) << "pull " << pull;
        EXPECT_EQ(pulled->bytes.size(), 300u * 8);
    }
    EXPECT_EQ(session.exit(), 0);
    EXPECT_EQ(session.process().error_output(), "");
}

// 0277 takes the owner's own bits away, 0 would give everyone everything.
INSTANTIATE_TEST_SUITE_P(Umasks, OwnerOnlyObjects, ::testing::Values(0022, 0000, 0277),
                         [](const auto& test_case) {
                             char name[16];
                             std::snprintf(name, sizeof name, "umask_%04o", test_case.param);
                             return std::string(name);
                         });

}  // namespace
