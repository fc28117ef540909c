// The shared directory fills up or disappears while the runner serves: the
// segment of a pull cannot be created, the runner says why on standard error
// and ends with a non-zero status, and no part of the segment stays behind.
// The test works in a mount namespace of its own, with a small tmpfs over
// /dev/shm, so nothing outside this process sees the change.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;
using qel::testing::ProgramKind;

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

class SharedDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "cannot make a private mount namespace here: " << std::strerror(errno);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
            << std::strerror(errno);
        if (::mount("tmpfs", kSharedDirectory.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs over the shared directory: "
                         << std::strerror(errno);
        mounted_ = true;
        // 800,000 bytes of data: more than the directory holds.
        file_ =
            write_sample_result((dir_.path() / "f.qel").string(), ProgramKind::Tirpan, 1, 100'000);
    }
    void TearDown() override {
        if (mounted_) ::umount2(kSharedDirectory.c_str(), MNT_DETACH);
    }

    // Starts a runner on the file; a small array still fits.
    void start(Session& session) {
        base_ = session.initialize(file_.path).base_name;
        const auto small =
            session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArray, 0, "STEPDP"));
        ASSERT_TRUE(small);
        small_segment_ = small->segment;
    }

    // The failed pull: "Exception: " and a reason on standard error, nothing
    // on standard output, a non-zero exit.
    void expect_failed_pull(Session& session) {
        session.process().send_line(
            k7m::protocol::command(k7m::protocol::kPullArrayN, file_.big_number));
        EXPECT_EQ(read_lines(session.process(), 1, 10s), std::vector<std::string>{});
        const auto status = session.process().wait_exit(10s);
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_LT(*status, 128) << "the runner died instead of ending";
        const std::string errors = session.process().error_output();
        EXPECT_EQ(errors.rfind("Exception: ", 0), 0u) << errors;
        EXPECT_GT(errors.size(), std::string("Exception: \n").size()) << errors;
    }

    ScratchDir dir_;
    bool mounted_ = false;
    SampleResult file_;
    std::string base_;
    std::string small_segment_;
};

TEST_F(SharedDirectory, FullMakesThePullFailWithoutAHalfWrittenSegment) {
    {
        Session session(K7M_RUNNER, K7M_LIBRARY);
        start(session);
        expect_failed_pull(session);
    }
    // The runner's tear-down removed its mutex and condition; only the segment
    // of the successful pull remains.
    EXPECT_EQ(entries_of(kSharedDirectory), std::vector<std::string>{small_segment_});
}

TEST_F(SharedDirectory, APullNeedingTheRoomOfThePullBeforeStillSucceeds) {
    // Each array takes more than half of the directory: the next one fits only
    // once the runner, too, has let go of the one its client has removed.
    const SampleResult file =
        write_sample_result((dir_.path() / "g.qel").string(), ProgramKind::Tirpan, 2, 18'000);
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);
    std::vector<std::byte> expected(file.big_values.size() * sizeof(double));
    std::memcpy(expected.data(), file.big_values.data(), expected.size());
    for (int pull = 0; pull < 3; ++pull) {
        const auto pulled = pull_n(session, file.big_number);
        ASSERT_TRUE(pulled) << session.process().error_output();
        EXPECT_EQ(pulled->bytes, expected);
    }
}

TEST_F(SharedDirectory, MissingMakesThePullFail) {
    {
        Session session(K7M_RUNNER, K7M_LIBRARY);
        start(session);
        // An empty tmpfs over /dev: the runner's objects stay mapped, but the
        // directory in which a new segment would go is gone.
        ASSERT_EQ(::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
        ASSERT_FALSE(fs::exists(kSharedDirectory));
        expect_failed_pull(session);
        EXPECT_EQ(entries_of("/dev"), std::vector<std::string>{});
        ASSERT_EQ(::umount2("/dev", MNT_DETACH), 0);
    }
    // The mutex and condition could not be removed while the directory was
    // gone; nothing else is there besides the earlier segment.
    for (const std::string& name : entries_of(kSharedDirectory)) {
        if (name == small_segment_) continue;
        EXPECT_NE(name.find(base_), std::string::npos) << name;
    }
}

}  // namespace
