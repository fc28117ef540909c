// Pulling arrays into shared-memory segments, against a stand-in library
// whose arrays hold generated values.
#include <gtest/gtest.h>
#include <qelutility_mod.h>

#include <cstring>
#include <optional>

#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

// An array line gives number, type and element count; the qel line lists the array numbers behind
// the name X. The types 4 and 5 and the empty array 6 are there to be refused by a pull.
const char* kScript =
    "loadsteps 5\nmaxloadprints 4\nqel X 3 2 6 6\n"
    "array 1 1 5\narray 2 2 7\narray 3 3 1500\narray 4 4 3\narray 5 5 9\narray 6 1 0\n";

// Element i as the stand-in generates it, as double for comparison.
double generated(std::int32_t type, std::int32_t i) {
    // The values are multiples of a quarter or a half and small enough to be exact in their type,
    // so they can be compared without a tolerance. Element 1499 of type 3 is 375.75, and element 0
    // of type 1 is -7, which also covers the sign.
    switch (type) {
        case 1:
            return 3.0 * i - 7;
        case 2:
            return 0.5 * i;
        default:
            return 0.25 * i + 1.0;
    }
}

double element(const std::byte* at, std::int32_t type) {
    std::int32_t i;
    float f;
    double d;
    switch (type) {
        case 1:
            std::memcpy(&i, at, 4);
            return i;
        case 2:
            std::memcpy(&f, at, 4);
            return static_cast<double>(f);
        default:
            std::memcpy(&d, at, 8);
            return d;
    }
}

void expect_generated(const std::byte* data, std::int32_t type, std::int32_t count) {
    const auto size = static_cast<std::size_t>(qel_pulled_element_bytes(type));
    for (std::int32_t i = 0; i < count; ++i)
        ASSERT_EQ(element(data + static_cast<std::size_t>(i) * size, type), generated(type, i))
            << "element " << i;
}

// Type and element count of a reply; where it is optional, an empty one stands for the reply "0".
struct Shape {
    std::int32_t type, count;
};

TEST(Pull, ByIndexAndByNumber) {
    struct Case {
        std::string command;
        std::optional<Shape> expected;
    };
    const Case cases[] = {
        {"PULL_ARRAY 0 X", Shape{3, 1500}},
        {"PULL_ARRAY 1 X", Shape{2, 7}},
        {"PULL_ARRAY 2 X", std::nullopt},  // QEL number 6 has no elements
        {"PULL_ARRAY 3 X", std::nullopt},
        {"PULL_ARRAY -1 X", std::nullopt},
        {"PULL_ARRAY 0 NOSUCH", std::nullopt},
        {"PULL_ARRAY  1 X", std::nullopt},  // the name is "1 X"
        {"PULL_ARRAY", std::nullopt},
        {"PULL_ARRAY_N 1", Shape{1, 5}},
        {"PULL_ARRAY_N +1xyz", Shape{1, 5}},
        {"PULL_ARRAY_N 4", std::nullopt},  // complex
        {"PULL_ARRAY_N 5", std::nullopt},  // character
        {"PULL_ARRAY_N 6", std::nullopt},
        {"PULL_ARRAY_N 99", std::nullopt},
        {"PULL_ARRAY_N abc", std::nullopt},
        {"PULL_ARRAY_N 4294967297", std::nullopt},  // would read as 1 if it wrapped
        {"PULL_ARRAY_N", std::nullopt},
    };
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    session.initialize(dir.write("f", kScript));
    EXPECT_EQ(session.qel_numbers("X"), (std::vector<std::int32_t>{3, 2, 6}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto reply = session.pull_reply(c.command);
        ASSERT_EQ(reply.has_value(), c.expected.has_value());
        if (!reply) continue;
        EXPECT_EQ(reply->type, c.expected->type);
        EXPECT_EQ(reply->count, c.expected->count);
        const auto bytes = read_segment(*reply);
        EXPECT_FALSE(fs::exists(kSharedDirectory / reply->segment));  // the client removed it
        expect_generated(bytes.data(), reply->type, reply->count);
    }
    EXPECT_EQ(session.exit(), 0);
}

TEST(Pull, ArrayInformationWithoutASegment) {
    struct Case {
        std::string number;
        std::optional<Shape> expected;
    };
    // This command also answers for arrays that a pull refuses. Array 6 gives type 1 and count 0,
    // so an empty array can be told from a missing one, which a pull cannot do.
    const Case cases[] = {
        {"1", Shape{1, 5}},           {"3", Shape{3, 1500}},
        {"4", Shape{4, 3}},  // not pulled, but there
        {"5", Shape{5, 9}},           {"6", Shape{1, 0}},
        {"99", std::nullopt},         {"0", std::nullopt},
        {"-3", std::nullopt},         {"abc", std::nullopt},
        {"4294967297", std::nullopt},
    };
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    EXPECT_FALSE(session.array_info(1).has_value());  // no file yet
    session.initialize(dir.write("f", kScript));
    for (const auto& c : cases) {
        SCOPED_TRACE("GET_ARRINFO " + c.number);
        session.process().send_line("GET_ARRINFO " + c.number);
        // A known array takes two lines and an unknown one only "0"; asking for a second line
        // there would wait for something that never comes.
        const auto lines = read_lines(session.process(), c.expected ? 2 : 1);
        if (!c.expected) {
            EXPECT_EQ(lines, std::vector<std::string>{"0"});
            continue;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"1", std::to_string(c.expected->type) + " " +
                                                            std::to_string(c.expected->count)}));
    }
    EXPECT_EQ(session.exit(), 0);
}

TEST(Pull, SegmentSizeHandleAndWhatOutlivesTheRunner) {
    ScratchDir dir;
    SegmentCleanup cleanup;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", kScript)).base_name;
    const auto first = session.pull_reply("PULL_ARRAY_N 3");
    ASSERT_TRUE(first);
    // pull_reply leaves the segment in the shared directory, so its name is noted at once, before
    // a later assertion can end the test.
    cleanup.add(first->segment);
    EXPECT_EQ(first->segment.size(), 40u);
    EXPECT_EQ(first->segment.rfind("K7M_", 0), 0u);
    const auto file = kSharedDirectory / first->segment;
    EXPECT_EQ(fs::file_size(file), 13024u);  // 1500 doubles plus 1024
    // Together the two bounds put the handle between 0 and 1024, so the 12000 bytes of the array
    // lie wholly inside the file.
    ASSERT_GE(first->handle, 0);
    ASSERT_LE(first->handle + 12000, 13024);
    // The handle is the array's offset in the segment's file.
    std::vector<std::byte> bytes(12000);
    // The segment is read as an ordinary file, without the client's own code, to check the offset
    // independently. Binary mode keeps Windows from altering bytes.
    std::ifstream in(file, std::ios::binary);
    in.seekg(first->handle);
    in.read(reinterpret_cast<char*>(bytes.data()), 12000);
    // A short read sets the failure state, so this also proves that all 12000 bytes were there.
    ASSERT_TRUE(in);
    expect_generated(bytes.data(), 3, 1500);

    const auto second = session.pull_reply("PULL_ARRAY 1 X");
    ASSERT_TRUE(second);
    cleanup.add(second->segment);
    EXPECT_NE(second->segment, first->segment);
    // Seven floats take 28 bytes, which makes 1052 with the same 1024 on top.
    EXPECT_EQ(fs::file_size(kSharedDirectory / second->segment), 7u * 4 + 1024);

    // The runner has to end first: only then do the checks below show what it removes and what it
    // leaves.
    EXPECT_EQ(session.exit(), 0);
    EXPECT_TRUE(shared_objects_with(base).empty());  // mutex and condition removed
    EXPECT_TRUE(fs::exists(file));                   // segments stay for the client
    EXPECT_TRUE(fs::exists(kSharedDirectory / second->segment));
}

}  // namespace
