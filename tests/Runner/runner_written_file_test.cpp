// The real runner and library on a QEL file written for the test: the array
// lands in a segment of its size plus 1024 bytes, at the handle reported.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "qel_writer.hpp"
#include "runner_test_support.hpp"
#include "session.hpp"

namespace {

using namespace k7m::test;
using k7m::client::Session;

TEST(WrittenFile, DoublePrecisionPullFillsASegmentOfItsSizePlus1024) {
    ScratchDir dir;
    SegmentCleanup cleanup;
    std::vector<double> doubles(1500);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = 1.0 / (1.0 + static_cast<double>(i));
    const std::vector<std::int32_t> ints = {5, -6, 7};
    const std::string path = (dir.path() / "written.qel").string();
    qel::testing::QelFileBuilder(10)
        .add_doubles(1, doubles)
        .add_ints(2, ints)
        .add_chars(3, "CHARACTERS")
        .write(path);

    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(path);
    EXPECT_EQ(session.call("GET_MAXARRS"), "3");

    const auto reply = session.pull_reply("PULL_ARRAY_N 1");
    ASSERT_TRUE(reply);
    cleanup.add(reply->segment);
    EXPECT_EQ(reply->type, 3);
    EXPECT_EQ(reply->count, 1500);
    EXPECT_EQ(fs::file_size(kSharedDirectory / reply->segment), 13024u);
    const auto bytes = k7m::client::read_segment(*reply, /*remove=*/false);
    ASSERT_EQ(bytes.size(), 12000u);
    EXPECT_EQ(std::memcmp(bytes.data(), doubles.data(), bytes.size()), 0);

    const auto small = session.pull_n(2);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(small->bytes.data(), ints.data(), 12), 0);
    EXPECT_FALSE(session.pull_n(3));  // character arrays are not pulled
    EXPECT_EQ(session.exit(), 0);
}

}  // namespace
