// The client must notice a runner that dies instead of hanging.
#include <gtest/gtest.h>

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <csignal>

#include "acknowledger.hpp"
#include "client_error.hpp"
#include "runner_test_support.hpp"
#include "session.hpp"

namespace {

using namespace k7m::test;
using k7m::client::RunnerGone;
using k7m::client::RunnerProcess;
using k7m::client::Session;

// A killed runner leaves its mutex and condition behind.
void remove_named_objects(const std::string& base) {
    boost::interprocess::named_mutex::remove((base + "_mutex").c_str());
    boost::interprocess::named_condition::remove((base + "_cond").c_str());
}

TEST(DeadRunner, IsNoticedWhileWaitingForAReply) {
    ScratchDir dir;
    Session session(K7M_FAKE_RUNNER, K7M_FAKE_LIBRARY, Session::Options{std::chrono::seconds(20)});
    const auto base = session.initialize(dir.write("f", "arrnames 250\n")).base_name;
    const auto start = std::chrono::steady_clock::now();
    ::kill(session.process().pid(), SIGKILL);
    EXPECT_THROW(session.list("GET_ARRNAMS"), RunnerGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    remove_named_objects(base);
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

}  // namespace
