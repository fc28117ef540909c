// Runner reuse never hands a File a stale answer: a runner that answered too
// late, one stopped while it waited in the pool, one whose named objects
// were removed, and a reply left unread on a reused conversation. Every File
// must answer exactly as a File on a fresh runner does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <k7m/file.hpp>
#include <k7m/installation.hpp>

#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using qel::testing::ProgramKind;

const std::string kRunner = K7M_RUNNER;

k7m::Options options(const std::string& runner, std::chrono::milliseconds timeout, bool reuse) {
    k7m::Options o;
    o.runner = runner;
    o.library = k7m::library_for_runner(kRunner);
    o.timeout = timeout;
    o.reuse_runner = reuse;
    return o;
}

// What a File tells of its file, for comparison.
struct Answers {
    std::string program, stamp;
    std::int32_t highest = 0;
    std::vector<std::string> header, names;
    std::vector<std::int32_t> steps;
    bool operator==(const Answers&) const = default;
};

Answers answers_of(k7m::File& f) {
    return {f.program(), f.time_stamp(),  f.highest_qel_number(),
            f.header(),  f.array_names(), f.qel_numbers(kStepArray)};
}

// The answers of `path` from a runner started for it alone.
Answers fresh_answers(const std::string& path) {
    k7m::File f(path, options(kRunner, 20s, false));
    return answers_of(f);
}

bool process_gone(long long pid) {
    for (int i = 0; i < 200; ++i) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class RunnerReuse : public ::testing::Test {
  protected:
    void SetUp() override {
        k7m::end_idle_runners();
        tirpan_ =
            write_sample_result((dir_.path() / "tirpan.qel").string(), ProgramKind::Tirpan, 3).path;
        lantor_ =
            write_sample_result((dir_.path() / "lantor.qel").string(), ProgramKind::Lantor, 2).path;
    }
    void TearDown() override { k7m::end_idle_runners(); }

    ScratchDir dir_;
    std::string tirpan_, lantor_;
};

// A runner that answers its first INITIALIZE after the open's timeout is
// ended, not pooled with that answer still in its pipe; the open says so.
TEST_F(RunnerReuse, ARunnerThatAnsweredTooLateIsNeverReused) {
    const std::string slow =
        dir_.write("slow_runner", "#!/bin/sh\nsleep 2\nexec " + kRunner + " \"$@\"\n");
    ::chmod(slow.c_str(), 0755);
    try {
        k7m::File late(tirpan_, options(slow, 1s, true));
        FAIL() << "the open did not wait for its runner in vain";
    } catch (const k7m::RunnerError& e) {
        EXPECT_NE(std::string(e.what()).find("no answer from the runner within 1 s"),
                  std::string::npos)
            << e.what();
    }
    const Answers expected_lantor = fresh_answers(lantor_);
    const Answers expected_tirpan = fresh_answers(tirpan_);
    for (const auto* path : {&lantor_, &tirpan_, &lantor_}) {
        k7m::File f(*path, options(slow, 10s, true));
        EXPECT_EQ(answers_of(f), *path == lantor_ ? expected_lantor : expected_tirpan) << *path;
    }
}

// An idle runner stopped by SIGSTOP is ended, and the next open gets a fresh
// one at once; continued later, it hands nobody its answers.
TEST_F(RunnerReuse, AStoppedIdleRunnerIsEndedAndReplaced) {
    const Answers expected = fresh_answers(lantor_);
    long long stopped = 0;
    {
        k7m::File f(tirpan_, options(kRunner, 10s, true));
        stopped = f.runner_pid();
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped), SIGSTOP), 0);
    k7m::File f(lantor_, options(kRunner, 10s, true));
    EXPECT_NE(f.runner_pid(), stopped);
    EXPECT_EQ(answers_of(f), expected);
    ::kill(static_cast<pid_t>(stopped), SIGCONT);
    EXPECT_TRUE(process_gone(stopped));
}

// An idle runner whose mutex and condition were removed from the shared
// folder cannot acknowledge a list: it is ended and replaced.
TEST_F(RunnerReuse, AnIdleRunnerWithoutItsNamedObjectsIsReplaced) {
    const Answers expected = fresh_answers(lantor_);
    long long idle = 0;
    {
        k7m::File f(tirpan_, options(kRunner, 10s, true));
        idle = f.runner_pid();
    }
    const std::string base = runner_base_name(static_cast<pid_t>(idle));
    ASSERT_FALSE(base.empty());
    for (const auto& name : shared_objects_with(base)) fs::remove(kSharedDirectory / name);
    k7m::File f(lantor_, options(kRunner, 10s, true));
    EXPECT_NE(f.runner_pid(), idle);
    EXPECT_EQ(answers_of(f), expected);
    EXPECT_TRUE(process_gone(idle));
}

// A healthy idle runner is reused and answers as a fresh one.
TEST_F(RunnerReuse, AHealthyIdleRunnerIsReused) {
    const Answers expected = fresh_answers(lantor_);
    long long idle = 0;
    {
        k7m::File f(tirpan_, options(kRunner, 10s, true));
        idle = f.runner_pid();
    }
    k7m::File f(lantor_, options(kRunner, 10s, true));
    EXPECT_EQ(f.runner_pid(), idle);
    EXPECT_EQ(answers_of(f), expected);
}

// Even with a reply nobody read still in the pipe, the next INITIALIZE on the
// same conversation answers about its own file: everything before the echo
// of its MARK is dropped.
TEST_F(RunnerReuse, AReplyLeftUnreadIsNeverTakenForTheNextOne) {
    k7m::client::Session session(kRunner, k7m::library_for_runner(kRunner).string());
    session.initialize(tirpan_);
    session.process().send_line("CALL GET_PROGRAM");
    session.process().send_line("CALL GET_MAXARRS");
    const std::string_view calls[] = {k7m::protocol::kGetProgram};
    const auto reply = session.initialize(lantor_, calls);
    ASSERT_EQ(reply.answers.size(), 1u);
    EXPECT_EQ(reply.answers[0], "LANTOR");
    EXPECT_TRUE(session.in_step());
    EXPECT_EQ(session.call("GET_PROGRAM"), "LANTOR");
    EXPECT_EQ(session.exit(), 0);
}

}  // namespace
