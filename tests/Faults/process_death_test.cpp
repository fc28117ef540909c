// One side of the runner's hand-shake dies: a client killed in the middle of a
// list leaves a runner that ends on its own and removes its mutex and
// condition; a runner killed with SIGKILL is reported to the client at once,
// and the client removes the mutex and condition the runner left.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "child_status_posix.hpp"
#include "client_error.hpp"
#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerGone;
using k7m::client::Session;
using qel::testing::ProgramKind;

struct DyingClient {
    const char* label;
    std::string command;  // sent before the client dies, or empty
    std::size_t lines;    // reply lines the client reads first
    bool runner_fails;    // the runner misses an acknowledgement
};

const DyingClient kDyingClients[] = {
    {"InTheFirstOfSeveralBatches", std::string(k7m::protocol::kGetArrnams), 1, true},
    {"AfterReadingAWholeBatch", std::string(k7m::protocol::kGetArrnams), 101, true},
    {"BeforeTheFinalBatchIsAcknowledged",
     k7m::protocol::command(k7m::protocol::kGetQelnums, kStepArray), 4, true},
    {"BetweenCommands", "", 0, false},
};

// A client process that opens `file`, sends the command, reads some of the
// reply and is killed. Reports the runner's pid and base name through `report`.
[[noreturn]] void run_dying_client(const DyingClient& c, const std::string& file, int report) {
    Session session(K7M_RUNNER, K7M_LIBRARY);
    const std::string base = session.initialize(file).base_name;
    if (!c.command.empty()) {
        session.process().send_line(c.command);
        read_lines(session.process(), c.lines);
    }
    const std::string message = std::to_string(session.process().pid()) + " " + base;
    if (::write(report, message.data(), message.size()) < 0) ::_exit(2);
    ::close(report);
    ::kill(::getpid(), SIGKILL);
    ::_exit(3);
}

TEST(DyingClient, LeavesARunnerThatEndsAndRemovesItsMutexAndCondition) {
    // Orphaned runners become our children, so their exit status can be read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ScratchDir dir;
    const SampleResult file =
        write_sample_result((dir.path() / "f.qel").string(), ProgramKind::Tirpan, 1);
    ASSERT_GT(file.array_names.size(), 100u);  // the array names takes several batches
    for (const DyingClient& c : kDyingClients) {
        SCOPED_TRACE(c.label);
        const ReportingChild client =
            fork_reporting([&](int out) { run_dying_client(c, file.path, out); });
        ASSERT_GE(client.pid, 0);
        EXPECT_EQ(wait_child(client.pid, 20s), 128 + SIGKILL);
        const std::string report = read_report(client.report);
        ASSERT_FALSE(report.empty());
        const pid_t runner = std::stoi(report);
        const std::string base = report.substr(report.find(' ') + 1);
        ASSERT_EQ(base.size(), 40u) << report;

        const int status = wait_child(runner, 10s);
        ASSERT_NE(status, -1000) << "the runner did not end";
        if (c.runner_fails) {
            EXPECT_NE(status, 0);
            EXPECT_LT(status, 128) << "the runner died instead of ending";
        } else {
            EXPECT_EQ(status, 0);
        }
        EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A killed runner leaves its mutex and condition behind.
void remove_named_objects(const std::string& base) {
    boost::interprocess::named_mutex::remove((base + "_mutex").c_str());
    boost::interprocess::named_condition::remove((base + "_cond").c_str());
}

struct Killing {
    const char* label;
    // What the client has done when the runner is killed, and what it then
    // tries; the attempt must end with RunnerGone.
    std::function<void(Session&, const SampleResult&)> before, attempt;
};

void nothing(Session&, const SampleResult&) {}

const Killing kKillings[] = {
    {"BeforeAList", nothing,
     [](Session& s, const SampleResult&) { s.list(k7m::protocol::kGetArrnams); }},
    {"BeforeAPull", nothing, [](Session& s, const SampleResult& f) { pull_n(s, f.big_number); }},
    {"BeforeACall", nothing,
     [](Session& s, const SampleResult&) { s.call(k7m::protocol::kGetProgram); }},
    {"WhileWaitingForAnAcknowledgement",
     [](Session& s, const SampleResult&) {
         s.process().send_line(k7m::protocol::kGetArrnams);
         read_lines(s.process(), 101);
     },
     [](Session& s, const SampleResult&) {
         s.acknowledge();  // the mutex is free, so this may still succeed
         s.call(k7m::protocol::kGetProgram);
     }},
};

TEST(KilledRunner, IsReportedToTheClientInsteadOfHanging) {
    ScratchDir dir;
    const SampleResult file =
        write_sample_result((dir.path() / "f.qel").string(), ProgramKind::Tirpan, 1);
    for (const Killing& k : kKillings) {
        SCOPED_TRACE(k.label);
        Session session(K7M_RUNNER, K7M_LIBRARY);
        const std::string base = session.initialize(file.path).base_name;
        k.before(session, file);
        ::kill(session.process().pid(), SIGKILL);
        EXPECT_EQ(session.process().wait_exit(5s), 128 + SIGKILL);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(k.attempt(session, file), RunnerGone);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        // The runner could not remove its mutex and condition; the client did.
        EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
    }
}

TEST(KilledRunner, LeavesItsLastArrayReadable) {
    ScratchDir dir;
    const SampleResult file =
        write_sample_result((dir.path() / "f.qel").string(), ProgramKind::Lantor, 4);
    Session session(K7M_RUNNER, K7M_LIBRARY);
    const std::string base = session.initialize(file.path).base_name;
    const auto reply =
        session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, file.big_number));
    ASSERT_TRUE(reply);
    ::kill(session.process().pid(), SIGKILL);
    EXPECT_EQ(session.process().wait_exit(5s), 128 + SIGKILL);
    const auto bytes = read_segment(*reply);
    ASSERT_EQ(bytes.size(), file.big_values.size() * sizeof(double));
    EXPECT_EQ(std::memcmp(bytes.data(), file.big_values.data(), bytes.size()), 0);
    EXPECT_FALSE(fs::exists(kSharedDirectory / reply->segment));
    remove_named_objects(base);
}

}  // namespace
