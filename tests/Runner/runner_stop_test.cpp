// How a runner ends when it is not told EXIT: a stop signal, a client that
// dies holding the runner's mutex, a client that is gone when a pull's reply
// is written. Whatever ends it, its mutex and condition and every segment
// whose name it never sent are removed; a runner that is killed outright is
// cleaned up after by the client.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "child_status_posix.hpp"
#include "client_error.hpp"
#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerGone;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

// A stand-in file with a list of three batches and an array of `count`
// doubles whose fill the stand-in holds until `hold_dir`/release exists.
std::string script(const ScratchDir& dir, int count = 5000) {
    return dir.write("f", "arrnames 250\narray 7 3 " + std::to_string(count) + "\nhold " +
                              dir.path().string() + "\n");
}

// Waits for `path` to appear; false after `timeout`.
bool appears(const fs::path& path, std::chrono::milliseconds timeout = 10s) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The name of the segment the stand-in is filling, once it has started.
std::string segment_being_filled(const ScratchDir& dir) {
    if (!appears(dir.path() / "filling")) return {};
    std::string name;
    std::ifstream(dir.path() / "filling") >> name;
    return name;
}

// Runs `action` when the scope ends, also when an assertion leaves it early.
template <typename Action>
class AtScopeEnd {
  public:
    explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
    ~AtScopeEnd() { action_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

  private:
    Action action_;
};

// A large segment is filled while a helper thread maps its pages.
enum class Moment {
    BetweenCommands,
    AwaitingAnAcknowledgement,
    FillingASegment,
    FillingALargeSegment
};

struct Stop {
    int signal;
    Moment moment;
};

std::string stop_name(const ::testing::TestParamInfo<Stop>& info) {
    const char* const moments[] = {"BetweenCommands", "AwaitingAnAcknowledgement",
                                   "FillingASegment", "FillingALargeSegment"};
    return std::string(sigabbrev_np(info.param.signal)) +
           moments[static_cast<int>(info.param.moment)];
}

class StopSignal : public ::testing::TestWithParam<Stop> {};

TEST_P(StopSignal, TearsDownAndEndsWith128PlusTheSignal) {
    const Stop stop = GetParam();
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    // A held fill goes on at the latest when the test ends.
    const AtScopeEnd release([&dir] { dir.write("release", ""); });
    auto& p = session.process();
    const bool filling =
        stop.moment == Moment::FillingASegment || stop.moment == Moment::FillingALargeSegment;
    const int count = stop.moment == Moment::FillingALargeSegment ? 2'000'000 : 5000;
    const std::string base = session.initialize(script(dir, count)).base_name;
    std::string segment;
    if (stop.moment == Moment::AwaitingAnAcknowledgement) {
        p.send_line("GET_ARRNAMS");
        ASSERT_EQ(read_lines(p, 101).size(), 101u);
    } else if (filling) {
        p.send_line("PULL_ARRAY_N 7");
        segment = segment_being_filled(dir);
        ASSERT_EQ(segment.rfind("K7M_", 0), 0u) << segment;
        ASSERT_TRUE(fs::exists(kSharedDirectory / segment));
    }
    ASSERT_EQ(::kill(p.pid(), stop.signal), 0);
    if (filling) dir.write("release", "");
    EXPECT_EQ(p.wait_exit(10s), 128 + stop.signal);
    if (stop.moment != Moment::AwaitingAnAcknowledgement) {
        EXPECT_EQ(read_lines(p, 1, 1s), std::vector<std::string>{}) << "no reply after the stop";
    }
    EXPECT_EQ(p.error_output(), "");
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    if (!segment.empty()) {
        EXPECT_FALSE(fs::exists(kSharedDirectory / segment)) << segment;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(Stop{SIGTERM, Moment::BetweenCommands},
                                           Stop{SIGHUP, Moment::BetweenCommands},
                                           Stop{SIGINT, Moment::BetweenCommands},
                                           Stop{SIGTERM, Moment::AwaitingAnAcknowledgement},
                                           Stop{SIGINT, Moment::AwaitingAnAcknowledgement},
                                           Stop{SIGTERM, Moment::FillingASegment},
                                           Stop{SIGHUP, Moment::FillingASegment},
                                           Stop{SIGTERM, Moment::FillingALargeSegment}),
                         stop_name);

TEST(DyingClient, HoldingTheMutexEndsTheRunnerAfterTheLimit) {
    namespace bip = boost::interprocess;
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    auto& p = session.process();
    const std::string base = session.initialize(script(dir)).base_name;
    // The client's acknowledgement from another process that dies before it
    // unlocks: its semaphore-backed lock is never given back. The process
    // opens the objects first and acknowledges once told to.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        ::close(go[1]);
        bip::named_mutex mutex(bip::open_only, (base + "_mutex").c_str());
        bip::named_condition condition(bip::open_only, (base + "_cond").c_str());
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) ::_exit(1);
        mutex.lock();
        condition.notify_one();
        ::_exit(0);
    }
    ::close(go[0]);
    p.send_line("GET_ARRNAMS");
    ASSERT_EQ(read_lines(p, 101).size(), 101u);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int client_status = 0;
    ASSERT_EQ(::waitpid(client, &client_status, 0), client);
    const auto status = p.wait_exit(40s);
    ASSERT_TRUE(status.has_value()) << "the runner still waits for its mutex";
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "the runner died instead of ending";
    EXPECT_EQ(p.error_output(),
              "Exception: the client did not give the runner's mutex back within 10 s\n");
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
}

TEST(DyingClient, DuringAPullLeavesNoSegment) {
    // The orphaned runner becomes our child, so that its status can be read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ScratchDir dir;
    const std::string file = script(dir);
    const ReportingChild child = fork_reporting([&](int out) {
        Session session(kRunner, kLibrary);
        const std::string report =
            std::to_string(session.process().pid()) + " " + session.initialize(file).base_name;
        session.process().send_line("PULL_ARRAY_N 7");
        if (::write(out, report.data(), report.size()) < 0) ::_exit(2);
        ::pause();  // killed while the runner fills the segment
    });
    const pid_t client = child.pid;
    ASSERT_GE(client, 0);
    // A client left paused by a failed assertion is killed on the way out.
    bool client_ended = false;
    const AtScopeEnd end_client([client, &client_ended] {
        if (!client_ended) ::kill(client, SIGKILL);
    });
    const std::string report = read_report(child.report);
    ASSERT_FALSE(report.empty());
    const pid_t runner = std::stoi(report);
    const std::string base = report.substr(report.find(' ') + 1);
    const std::string segment = segment_being_filled(dir);
    ASSERT_FALSE(segment.empty());
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    const int client_status = wait_child(client, 10s);
    client_ended = client_status != -1000;
    EXPECT_EQ(client_status, 128 + SIGKILL);
    dir.write("release", "");  // the reply then goes to a pipe nobody reads

    const int status = wait_child(runner, 10s);
    ASSERT_NE(status, -1000) << "the runner did not end";
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 128) << "the runner died instead of ending";
    EXPECT_FALSE(fs::exists(kSharedDirectory / segment)) << segment;
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A client that read a pull's reply and died before mapping the segment (as
// a process does that ends while a thread waits for a pull) can never remove
// it; the runner finds nobody reading its output once its input ends.
TEST(DyingClient, AfterAPullsReplyLeavesNoSegment) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ScratchDir dir;
    const std::string file = dir.write("f", "array 7 3 50\n");
    const ReportingChild client = fork_reporting([&](int out) {
        Session session(kRunner, kLibrary);
        const std::string base = session.initialize(file).base_name;
        const auto pulled = session.pull_reply("PULL_ARRAY_N 7");
        const std::string report = std::to_string(session.process().pid()) + " " + base + " " +
                                   (pulled ? pulled->segment : std::string("-"));
        if (::write(out, report.data(), report.size()) < 0) ::_exit(2);
        ::_exit(0);  // no tear-down: the pipes close as the process goes
    });
    ASSERT_GE(client.pid, 0);
    const std::string text = read_report(client.report);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(wait_child(client.pid, 10s), 0);
    std::istringstream report(text);
    pid_t runner = 0;
    std::string base, segment;
    report >> runner >> base >> segment;
    ASSERT_EQ(segment.rfind("K7M_", 0), 0u) << text;
    SegmentCleanup cleanup;
    cleanup.add(segment);

    const int status = wait_child(runner, 10s);
    ASSERT_NE(status, -1000) << "the runner did not end";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(kSharedDirectory / segment)) << segment;
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(KilledRunner, TheClientRemovesItsMutexAndCondition) {
    const std::function<void(Session&)> attempts[] = {
        [](Session& s) { s.call("GET_PROGRAM"); },
        [](Session& s) { s.list("GET_ARRNAMS"); },
        [](Session& s) { pull_n(s, 7); },
    };
    for (const auto& attempt : attempts) {
        ScratchDir dir;
        Session session(kRunner, kLibrary);
        const std::string base = session.initialize(dir.write("f", "arrnames 5\n")).base_name;
        ASSERT_EQ(shared_objects_with(base).size(), 2u);
        ASSERT_EQ(::kill(session.process().pid(), SIGKILL), 0);
        EXPECT_THROW(attempt(session), RunnerGone);
        EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    }
}

// Killed while it fills a segment it has not yet named: the segment is under
// a pending name of the runner's, which the client finds and removes with its
// other objects.
TEST(KilledRunner, MidPullLeavesNothingTheClientCannotRemove) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const AtScopeEnd release([&dir] { dir.write("release", ""); });
    const std::string base = session.initialize(script(dir)).base_name;
    session.process().send_line("PULL_ARRAY_N 7");
    const std::string segment = segment_being_filled(dir);
    ASSERT_TRUE(k7m::protocol::is_pending_name_of(segment, session.process().pid())) << segment;
    ASSERT_EQ(::kill(session.process().pid(), SIGKILL), 0);
    EXPECT_THROW(session.call("GET_PROGRAM"), RunnerGone);
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(kSharedDirectory / segment)) << segment;
}

}  // namespace
