// The client must notice a runner that dies instead of hanging, and read a
// pulled array in place and remove its segment whatever happens.
#include <gtest/gtest.h>

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <csignal>

#include "acknowledger.hpp"
#include "client_error.hpp"
#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "segment_mapping.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::ProtocolError;
using k7m::client::RunnerGone;
using k7m::client::RunnerProcess;
using k7m::client::Session;
using k7m::detail::Mapping;

// A killed runner leaves its mutex and condition behind.
void remove_named_objects(const std::string& base) {
    boost::interprocess::named_mutex::remove((base + "_mutex").c_str());
    boost::interprocess::named_condition::remove((base + "_cond").c_str());
}

TEST(DeadRunner, IsNoticedWhileWaitingForAReply) {
    ScratchDir dir;
    Session session(K7M_FAKE_RUNNER, K7M_FAKE_LIBRARY,
                    Session::Options{std::chrono::seconds(20), nullptr});
    const auto base = session.initialize(dir.write("f", "arrnames 250\n")).base_name;
    const auto start = std::chrono::steady_clock::now();
    ::kill(session.process().pid(), SIGKILL);
    EXPECT_THROW(session.list(k7m::protocol::kGetArrnams), RunnerGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    remove_named_objects(base);
}

TEST(DeadRunner, ThatEndedItsOutputHasItsInputEndedSoThatItGoes) {
    // Its output ended, but it reads commands until its input ends: nothing
    // more can come from it, so the client ends its input and it goes, instead
    // of being waited for and left running.
    ScratchDir dir;
    const std::string script = dir.write("runner.sh", "exec 1>&-\ncat > /dev/null\nexit 7\n");
    Session session("/bin/sh", script, Session::Options{std::chrono::seconds(20), nullptr});
    EXPECT_THROW(session.call(k7m::protocol::kGetProgram), RunnerGone);
    EXPECT_EQ(session.process().wait_exit(0s), 7);
}

TEST(DeadRunner, IsNoticedWhileWaitingForItsMutex) {
    // A runner that died holding its mutex: the lock can never succeed.
    namespace bip = boost::interprocess;
    const std::string base = "K7M_client_test_" + std::to_string(::getpid());
    remove_named_objects(base);
    bip::named_mutex mutex(bip::create_only, (base + "_mutex").c_str());
    bip::named_condition condition(bip::create_only, (base + "_cond").c_str());
    mutex.lock();
    RunnerProcess runner("/bin/sh", {"-c", "exit 0"});
    k7m::client::Acknowledger acknowledger(base);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(acknowledger.acknowledge(runner, 20s), RunnerGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    mutex.unlock();
    remove_named_objects(base);
}

TEST(Mapping, ReadsThePulledBytesInPlaceAndRemovesTheName) {
    ScratchDir dir;
    Session session(K7M_FAKE_RUNNER, K7M_FAKE_LIBRARY);
    session.initialize(dir.write("f", "array 117 3 1500\n"));
    const auto reply = session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, 117));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(fs::exists(kSharedDirectory / reply->segment));
    const Mapping mapping(reply->segment);
    EXPECT_FALSE(fs::exists(kSharedDirectory / reply->segment));  // gone as soon as mapped
    const auto bytes = mapping.block(reply->handle, 12000);
    for (int i : {0, 1, 1499}) {
        double value;
        std::memcpy(&value, bytes.data() + 8 * i, 8);
        EXPECT_EQ(value, 0.25 * i + 1.0) << i;
    }
}

TEST(Mapping, RefusesABlockOutsideItsSegmentAndNamesNotOfARunner) {
    ScratchDir dir;
    Session session(K7M_FAKE_RUNNER, K7M_FAKE_LIBRARY);
    session.initialize(dir.write("f", "array 117 1 10\n"));
    const auto reply = session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, 117));
    ASSERT_TRUE(reply);
    const Mapping mapping(reply->segment);
    for (const std::int64_t handle : {std::int64_t{-8}, std::int64_t{1} << 40})
        EXPECT_THROW(mapping.block(handle, 40), ProtocolError) << handle;
    EXPECT_THROW(mapping.block(reply->handle, std::uint64_t{1} << 40), ProtocolError);
    for (const char* name : {"../etc/passwd", "K7M_not-made-by-a-runner", "sem.K7M_x"})
        EXPECT_THROW(Mapping{name}, ProtocolError) << name;
}

}  // namespace
