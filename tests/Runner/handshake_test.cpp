// List batches and the acknowledgement wait on the runner's side: each batch
// reaches the pipe in one piece, a stream that fails ends the list at once,
// and a mutex the client never gives back ends the wait after the limit.
#include "handshake.hpp"

#include <gtest/gtest.h>

#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "list_transfer.hpp"
#include "runner_process.hpp"
#include "stop_serving.hpp"

namespace {

using namespace std::chrono_literals;
namespace bip = boost::interprocess;

// Keeps what is written between two flushes as one piece.
class PieceRecorder : public std::streambuf {
  public:
    std::vector<std::string> pieces;
    std::string pending;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending.push_back(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        if (!pending.empty()) pieces.push_back(std::exchange(pending, {}));
        return 0;
    }
};

std::string numbered_lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += "n" + std::to_string(i) + "\n";
    return text;
}

TEST(ListTransfer, EachBatchGoesOutInOnePieceBeforeItsAcknowledgement) {
    struct Case {
        int items;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {0, {"0\n"}},
        {3, {"3\n" + numbered_lines(1, 3)}},
        {100, {"100\n" + numbered_lines(1, 100)}},
        {250,
         {"-100\n" + numbered_lines(1, 100), "-100\n" + numbered_lines(101, 200),
          "50\n" + numbered_lines(201, 250)}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> items;
        for (int i = 1; i <= c.items; ++i) items.push_back("n" + std::to_string(i));
        PieceRecorder recorder;
        std::ostream out(&recorder);
        std::vector<std::size_t> acknowledged_after;  // pieces out at each acknowledgement
        k7m::send_list(out, items, 100, [&] {
            acknowledged_after.push_back(recorder.pieces.size());
            return true;
        });
        EXPECT_EQ(recorder.pieces, c.pieces) << c.items << " items";
        EXPECT_EQ(recorder.pending, "") << c.items << " items";
        std::vector<std::size_t> expected;
        for (std::size_t i = 1; i <= c.pieces.size(); ++i) expected.push_back(i);
        EXPECT_EQ(acknowledged_after, expected) << c.items << " items";
    }
}

TEST(ListTransfer, AStreamThatFailsEndsTheListWithoutWaiting) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);  // as a write to a pipe nobody reads leaves it
    int waits = 0;
    EXPECT_THROW(k7m::send_list(out, {"a", "b"}, 100,
                                [&] {
                                    ++waits;
                                    return true;
                                }),
                 k7m::ReplyNotWritten);
    EXPECT_EQ(waits, 0);
}

// A runner's mutex and condition of the test's own, and a client process
// that acknowledges once and then either gives the mutex back or dies
// holding it.
class Handshake : public ::testing::Test {
  protected:
    void SetUp() override {
        remove();
        mutex_ = std::make_unique<bip::named_mutex>(bip::create_only, mutex_name_.c_str());
        condition_ =
            std::make_unique<bip::named_condition>(bip::create_only, condition_name_.c_str());
    }
    void TearDown() override {
        condition_.reset();
        mutex_.reset();
        remove();
    }
    void remove() {
        bip::named_mutex::remove(mutex_name_.c_str());
        bip::named_condition::remove(condition_name_.c_str());
    }
    // Returns once the client has opened the objects, so that the wait that
    // follows need not leave it time for more than the lock itself.
    std::unique_ptr<k7m::client::RunnerProcess> start_client(bool gives_mutex_back) {
        auto client = std::make_unique<k7m::client::RunnerProcess>(
            K7M_HANDSHAKE_CLIENT,
            std::vector<std::string>{mutex_name_, condition_name_,
                                     gives_mutex_back ? "give-back" : "keep"});
        const auto ready = client->read_line(10s);
        if (ready != "ready") return nullptr;
        return client;
    }

    const std::string base_ = "K7M_handshake_test_" + std::to_string(std::random_device()());
    const std::string mutex_name_ = base_ + "_mutex";
    const std::string condition_name_ = base_ + "_cond";
    std::unique_ptr<bip::named_mutex> mutex_;
    std::unique_ptr<bip::named_condition> condition_;
};

TEST_F(Handshake, AnAcknowledgementReturnsTheMutex) {
    k7m::NamedLock lock(*mutex_);
    const auto client = start_client(true);
    ASSERT_TRUE(client);
    EXPECT_TRUE(k7m::await_acknowledgement(*condition_, lock, 5s));
    EXPECT_TRUE(lock.owns());
    EXPECT_EQ(client->wait_exit(10s), 0);
}

TEST_F(Handshake, AClientThatDiesHoldingTheMutexEndsTheWaitAfterTheLimit) {
    k7m::NamedLock lock(*mutex_);
    const auto client = start_client(false);
    ASSERT_TRUE(client);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(k7m::await_acknowledgement(*condition_, lock, 500ms), k7m::MutexNotReturned);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 10s);
    EXPECT_FALSE(lock.owns());
    EXPECT_EQ(client->wait_exit(10s), 0);  // it ended holding the mutex
}

}  // namespace
