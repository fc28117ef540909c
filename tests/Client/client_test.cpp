// The client must notice a runner that dies instead of hanging, and
// k7m_client must print a session and leave no segment behind.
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

TEST(ClientProgram, PrintsASessionAndRemovesItsSegments) {
    ScratchDir dir;
    const auto file =
        dir.write("f",
                  "program 1\ntimestamp 2025-07-04 / 08-30-05\nheader Frame FA-2\n"
                  "geom Girders\nres Displacement\narrnames 12\nloadsteps 2\nmaxloadprints 2\n"
                  "qel TN 113 117\narray 117 3 3\narray 113 1 2\n");
    RunnerProcess client(
        K7M_CLIENT, {"--runner", K7M_FAKE_RUNNER, "--library", K7M_FAKE_LIBRARY, "--qelnums", "TN",
                     "--pull-n", "117", "--pull", "0", "TN", "--pull-n", "5", file});
    std::string output;
    for (auto line = client.read_line(10s); line; line = client.read_line(10s))
        output += *line + "\n";
    EXPECT_EQ(client.wait_exit(10s), 0) << client.error_output();
    for (const char* expected :
         {"Program:       LANTOR\n", "Time stamp:    2025-07-04 / 08-30-05\n",
          "Header (1):\n  Frame FA-2\n", "Geometries (1):\n  Girders\n",
          "Result names (1):\n  Displacement\n", "Array names (12):\n",
          "QEL numbers of TN: 113 117\n", "Array 117: DOUBLE PRECISION, 3 elements (segment K7M_",
          "\n  [0] 1\n  [1] 1.25\n  [2] 1.5\n", "TN[0]: INTEGER, 2 elements (segment K7M_",
          "\n  [0] -7\n  [1] -4\n", "Array 5: nothing to pull\n"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\nin:\n" << output;
    // Each pulled array names its segment; the client removed every one.
    int segments = 0;
    const std::string marker = "(segment ";
    for (auto at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1), ++segments) {
        const std::string name = output.substr(at + marker.size(), 40);
        EXPECT_EQ(name.rfind("K7M_", 0), 0u) << name;
        EXPECT_FALSE(fs::exists(kSharedDirectory / name)) << name;
    }
    EXPECT_EQ(segments, 2);
}

}  // namespace
