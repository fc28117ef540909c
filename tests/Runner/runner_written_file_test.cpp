// The real runner and library on a QEL file written for the test: the array
// lands in a segment of its size plus 1024 bytes, at the handle reported.
#include <gtest/gtest.h>

#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstring>
#include <numeric>

#include "protocol.hpp"
#include "qel_writer.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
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
    const auto bytes = read_segment(*reply, /*remove=*/false);
    ASSERT_EQ(bytes.size(), 12000u);
    EXPECT_EQ(std::memcmp(bytes.data(), doubles.data(), bytes.size()), 0);

    const auto small = pull_n(session, 2);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(small->bytes.data(), ints.data(), 12), 0);
    EXPECT_FALSE(pull_n(session, 3));  // character arrays are not pulled
    EXPECT_EQ(session.exit(), 0);
}

}  // namespace

namespace {

// A file with holes among its numbers, an odd-sized real array (so the next
// one needs padding), an empty array and a character array.
struct BatchFile {
    ScratchDir dir;
    // dir must stay declared above path: members are initialised in the order of declaration, and
    // path is built from the directory.
    std::string path = (dir.path() / "batch.qel").string();
    std::vector<float> reals{1.5f, 2.5f, 3.5f};
    std::vector<double> doubles{0.25, 0.5};
    std::vector<std::int32_t> ints{7, 8, 9, 10, 11};

    BatchFile() {
        // Numbers 1, 4, 7 and 8 stay unused. Three floats take 12 bytes, so a double placed right
        // after them needs 4 bytes of padding to start at a multiple of 8.
        qel::testing::QelFileBuilder(20)
            .add_reals(2, reals)
            .add_doubles(3, doubles)
            .add_chars(5, "TEXT")
            .add_ints(6, std::span<const std::int32_t>())
            .add_ints(9, ints)
            .write(path);
    }
};

namespace bip = boost::interprocess;

TEST(BatchCommands, ListTheDirectoryAndPlaceManyArraysInOneSegment) {
    BatchFile file;
    SegmentCleanup cleanup;
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);

    const auto listed = session.directory(1, 100);
    std::vector<std::string> seen;
    seen.reserve(listed.size());
    for (const auto& item : listed)
        seen.push_back(std::to_string(item.number) + " " + std::to_string(item.type) + " " +
                       std::to_string(item.count));
    EXPECT_EQ(seen, (std::vector<std::string>{"2 2 3", "3 3 2", "5 5 4", "6 1 0", "9 1 5"}));
    EXPECT_EQ(session.directory(3, 5).size(), 2u);
    EXPECT_TRUE(session.directory(50, 60).empty());

    const auto reply = session.pull_many({9, 2, 3, 4, 5, 6, 2});
    ASSERT_TRUE(reply);
    cleanup.add(reply->segment);
    ASSERT_EQ(reply->items.size(), 7u);
    for (const auto& item : reply->items) {
        if (item.offset != k7m::protocol::kNotPlaced) {
            EXPECT_EQ(item.offset % 8, 0);
        }
    }
    const auto& missing = reply->items[3];
    EXPECT_EQ(missing.number, 4);
    EXPECT_EQ(missing.type, 0);
    EXPECT_EQ(missing.offset, k7m::protocol::kNotPlaced);
    EXPECT_EQ(reply->items[4].offset, k7m::protocol::kNotPlaced);  // characters
    EXPECT_EQ(reply->items[5].offset, k7m::protocol::kNotPlaced);  // empty

    bip::managed_shared_memory segment(bip::open_read_only, reply->segment.c_str());
    const auto at = [&](std::size_t k) {
        return static_cast<const std::byte*>(
            segment.get_address_from_handle(reply->items[k].offset));
    };
    EXPECT_EQ(std::memcmp(at(0), file.ints.data(), 20), 0);
    // The runner must place the very bytes: compared as bytes, not as numbers.
    // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(at(1), file.reals.data(), 12), 0);
    EXPECT_EQ(std::memcmp(at(2), file.doubles.data(), 16), 0);
    EXPECT_EQ(std::memcmp(at(6), file.reals.data(), 12), 0);
    // NOLINTEND(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(session.exit(), 0);
}

// Each request looks at the file as it is then: an array cut off by a file
// truncated since the INITIALIZE is neither listed nor placed.
TEST(BatchCommands, AnArrayCutOffSinceTheOpenIsNeitherListedNorPlaced) {
    BatchFile file;
    SegmentCleanup cleanup;
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);
    ASSERT_EQ(session.directory(9, 9).size(), 1u);
    fs::resize_file(file.path, fs::file_size(file.path) - 512);  // the last record: array 9's
    EXPECT_TRUE(session.directory(9, 9).empty());
    EXPECT_EQ(session.directory(1, 100).size(), 4u);
    const auto reply = session.pull_many({9, 2});
    ASSERT_TRUE(reply);
    cleanup.add(reply->segment);
    ASSERT_EQ(reply->items.size(), 2u);
    // The array cut off still has its item, so array 2 keeps position 1 in the reply.
    EXPECT_EQ(reply->items[0].offset, k7m::protocol::kNotPlaced);
    EXPECT_NE(reply->items[1].offset, k7m::protocol::kNotPlaced);
    EXPECT_EQ(session.exit(), 0);
}

// A range item places just its elements, its line the whole array's; one
// that ends beyond the array, or holds none, is not placed; words that are
// not ranges refuse the request.
TEST(BatchCommands, PlaceRangesOfArrays) {
    BatchFile file;
    SegmentCleanup cleanup;
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);
    using k7m::protocol::pull_item;
    const auto reply =
        session.pull_items({pull_item(9, 1, 3), pull_item(3, 1, 1), pull_item(9, 4, 2),
                            pull_item(9, 5, 0), pull_item(2), pull_item(4, 0, 1)});
    ASSERT_TRUE(reply);
    cleanup.add(reply->segment);
    ASSERT_EQ(reply->items.size(), 6u);
    EXPECT_EQ(reply->items[0].count, 5);  // the array's count, not the range's
    EXPECT_EQ(reply->items[2].offset, k7m::protocol::kNotPlaced);
    EXPECT_EQ(reply->items[3].offset, k7m::protocol::kNotPlaced);
    EXPECT_EQ(reply->items[5].offset, k7m::protocol::kNotPlaced);
    bip::managed_shared_memory segment(bip::open_read_only, reply->segment.c_str());
    const auto at = [&](std::size_t k) {
        return static_cast<const std::byte*>(
            segment.get_address_from_handle(reply->items[k].offset));
    };
    EXPECT_EQ(std::memcmp(at(0), file.ints.data() + 1, 12), 0);
    // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(at(1), file.doubles.data() + 1, 8), 0);
    EXPECT_EQ(std::memcmp(at(4), file.reals.data(), 12), 0);
    // NOLINTEND(bugprone-suspicious-memory-comparison)
    // Just the ranges' bytes, each aligned: 16 + 8 + 16.
    EXPECT_EQ(reply->items[4].offset - reply->items[0].offset, 24);
    for (const std::string bad : {"9:1", "9:a:2", "9:-1:2", "9:1:2:3", "9::2", "9:1:4294967296"})
        EXPECT_THROW(session.pull_items({bad}), k7m::client::ProtocolError) << bad;
    EXPECT_EQ(session.directory(9, 9).size(), 1u);  // still in step
    EXPECT_EQ(session.exit(), 0);
}

TEST(BatchCommands, RefuseWhatOneReplyMayNotCarry) {
    BatchFile file;
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);
    // From 1 to the limit plus 1 is one number too many. The list of 9s below is also one too
    // long, though it names a single array.
    EXPECT_THROW(session.directory(1, k7m::protocol::kLongestDirectoryRange + 1),
                 k7m::client::ProtocolError);
    const std::vector<std::int32_t> too_many(k7m::protocol::kMostArraysPerPull + 1, 9);
    EXPECT_THROW(session.pull_many(too_many), k7m::client::ProtocolError);
    // Still in step after each refusal.
    EXPECT_EQ(session.directory(9, 9).size(), 1u);
    // 33 copies of a 32 MiB array are more bytes than one pull carries.
    const std::vector<double> big(std::size_t{1} << 22, 1.0);
    const std::string big_path = (file.dir.path() / "big.qel").string();
    qel::testing::QelFileBuilder(4).add_doubles(1, big).write(big_path);
    session.initialize(big_path);
    // 33 times 32 MiB is 1056 MiB although the file holds one such array: repeats count in full
    // towards the bytes of a pull.
    EXPECT_THROW(session.pull_many(std::vector<std::int32_t>(33, 1)), k7m::client::ProtocolError);
    session.initialize(file.path);
    EXPECT_EQ(session.directory(9, 9).size(), 1u);
    // Array 4 does not exist and 5 holds characters, so nothing is placed: there is a reply, but
    // its segment name is empty and nothing needs cleaning up.
    const auto none = session.pull_many({4, 5});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->segment.empty());
    EXPECT_EQ(session.exit(), 0);
}

}  // namespace
