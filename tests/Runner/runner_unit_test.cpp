// The runner's line handling, list rules and base-class loop, without a client.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "command_line.hpp"
#include "k7m_runner.hpp"
#include "list_transfer.hpp"
#include "pull_size.hpp"
#include "qelnum_list.hpp"
#include "result_file.hpp"
#include "slot_text.hpp"
#include "stop_serving.hpp"

namespace {

using k7m::leading_int32;

// Only the first blank separates, and nothing is trimmed: a second blank stays in the argument,
// and a leading one leaves the word empty, so " EXIT" is not the command EXIT.
TEST(CommandLine, SplitsAtTheFirstBlankOnly) {
    struct Case {
        std::string line, word, argument;
    };
    const Case cases[] = {
        {"EXIT", "EXIT", "EXIT"},  // no blank: the whole line is also the argument
        {"CALL", "CALL", "CALL"},
        {"EXIT ", "EXIT", ""},
        {" EXIT", "", "EXIT"},
        {"", "", ""},
        {"PULL_ARRAY 2 TN P", "PULL_ARRAY", "2 TN P"},
        {"GET_HEADER\tx", "GET_HEADER\tx", "GET_HEADER\tx"},  // a tab does not split
        {"INITIALIZE  /a b", "INITIALIZE", " /a b"},
    };
    for (const auto& c : cases) {
        const auto [word, argument] = k7m::split_command(c.line);
        EXPECT_EQ(word, c.word) << '"' << c.line << '"';
        EXPECT_EQ(argument, c.argument) << '"' << c.line << '"';
    }
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// no digit, so "12abc" gives 12. A number outside 32 bits gives no value instead of being clamped
// or wrapped, and a sign must touch its digits.
TEST(CommandLine, ReadsTheLeadingInteger) {
    const std::map<std::string, std::optional<std::int32_t>> cases = {
        {"5 X", 5},
        {"  -1 X", -1},
        {"+7", 7},
        {"12abc", 12},
        {"\t3", 3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(leading_int32(text), expected) << '"' << text << '"';
}

// The text is cut at the first blank wherever it stands, so a leading blank leaves the number in
// the name. Without a blank the whole text is the name.
TEST(CommandLine, NameIsTheTextAfterTheFirstBlank) {
    EXPECT_EQ(k7m::after_first_blank("2 TNPRES"), "TNPRES");
    EXPECT_EQ(k7m::after_first_blank(" 2 TNPRES"), "2 TNPRES");
    EXPECT_EQ(k7m::after_first_blank("TNPRES"), "TNPRES");
    EXPECT_EQ(k7m::without_carriage_return("EXIT\r"), "EXIT");
    EXPECT_EQ(k7m::without_carriage_return("EXIT"), "EXIT");
}

// The block is cut into slots of fixed width, and each slot ends at its first NUL or at its full
// width. The explicit lengths given to the strings are needed because a plain literal would end at
// its first NUL.
TEST(SlotText, TakesTextBeforeTheNulAndSkipsEmptySlots) {
    using Items = std::vector<std::string>;
    // Three 5-byte slots: a full one without NUL, an empty one, one with bytes after its NUL.
    const std::string block(
        "ABCDE"
        "\0xyz1"
        "ab\0cd",
        15);
    EXPECT_EQ(k7m::reading::slot_items(block, 5), (Items{"ABCDE", "ab"}));
    const std::string leading(" x\0\0\0", 5);
    EXPECT_EQ(k7m::reading::slot_items(leading, 5), Items{" x"});  // leading blanks stay
    EXPECT_EQ(k7m::reading::slot_items({}, 9), Items{});
    // A line feed inside a slot ends an item, as every line feed of the text
    // does on the wire.
    const std::string broken("a\nb\0\0", 5);
    EXPECT_EQ(k7m::reading::slot_items(broken, 5), (Items{"a", "b"}));
    // The slot is full and has no NUL. Its three line feeds separate four items, two of them
    // empty; empty items inside a used slot are kept, while a slot that starts with NUL yields
    // none.
    const std::string ends_in_a_line_feed("a\n\nb\n", 5);
    EXPECT_EQ(k7m::reading::slot_items(ends_in_a_line_feed, 5), (Items{"a", "", "b", ""}));
}

// Steps are asked from 1 up to the limit, and an answer equal to the one before ends the list
// without being added. Step 1 is compared with 0, so {0, 5, 6} gives nothing, while in {5, 0, 0}
// the first 0 is listed and the second ends the list. A zero or negative limit asks for no step.
TEST(QelNumberList, StopsOnlyAtARepeatOrAtTheLimit) {
    struct Case {
        std::vector<std::int32_t> answers;  // for load steps 1, 2, ...
        std::int32_t limit;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {{7, 9, 9, 9}, 4, {7, 9}},
        {{0, 5, 6}, 3, {}},
        {{3, 4, 5}, 2, {3, 4}},
        {{3, 4, 5}, 0, {}},
        {{3, 4, 5}, -2, {}},
        {{104, 104}, 2, {104}},
        {{5, 6, 5}, 3, {5, 6, 5}},  // only a repeat of the one before ends the list
        // Numbers past the file's highest (steps the file lacks) are listed.
        {{117, 122, 127, 132, 137}, 5, {117, 122, 127, 132, 137}},
        {{5, 0, 0}, 3, {5, 0}},
        {{5, -3, 7}, 3, {5, -3, 7}},
        {{-1, -1}, 2, {-1}},  // only 0 ends the list at step 1
    };
    for (const auto& c : cases) {
        // The callback checks that the steps asked for stay within 1 and the limit; at() throws if
        // a step has no prepared answer.
        const auto list = k7m::reading::qelnum_list(c.limit, [&](std::int32_t k) {
            EXPECT_GE(k, 1);
            EXPECT_LE(k, c.limit);
            return c.answers.at(static_cast<std::size_t>(k - 1));
        });
        EXPECT_EQ(list, c.expected) << "limit " << c.limit;
    }
}

// Each answer equals its step, so no repeat can end the list and only the cap does. The last entry
// therefore equals the cap as well, which shows that the steps kept are the first ones.
TEST(QelNumberList, ALimitFromABrokenFileIsCut) {
    const auto list = k7m::reading::qelnum_list(INT32_MAX, [](std::int32_t k) { return k; });
    EXPECT_EQ(list.size(), static_cast<std::size_t>(k7m::reading::kMaxListedLoadSteps));
    EXPECT_EQ(list.back(), k7m::reading::kMaxListedLoadSteps);
}

// Types 1 and 2 take 4 bytes an element and type 3 takes 8; the other types tested give length 0.
// The factor has to be applied in 64 bits: 2^28 elements of 8 bytes make 2^31, one more than a
// 32-bit integer holds. A negative count is not rejected here but gives a negative length, -5 * 8
// = -40.
TEST(PullSize, LengthIsComputedIn64Bits) {
    struct Case {
        std::int32_t type, count;
        std::int64_t length;
    };
    const Case cases[] = {
        {1, 1000, 4000},
        {2, 7, 28},
        {3, 1500, 12000},
        {3, 1 << 28, std::int64_t{1} << 31},  // wraps to INT32_MIN in 32 bits
        {1, 1 << 30, std::int64_t{1} << 32},  // wraps to 0 in 32 bits
        {3, INT32_MAX, std::int64_t{INT32_MAX} * 8},
        {4, 10, 0},
        {5, 10, 0},
        {0, 10, 0},
        {3, -5, -40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7m::reading::array_length(c.type, c.count), c.length)
            << c.type << " " << c.count;
}

// Types 2, 3 and 4 share one name, and numbers outside 1 to 5, negative ones included, fall back
// to UNKNOWN.
TEST(ResultFileNames, ProgramNames) {
    const std::map<std::int32_t, std::string> names = {
        {0, "UNKNOWN"},       {1, "LANTOR"},        {2, "MERVIK/TIRPAN"},
        {3, "MERVIK/TIRPAN"}, {4, "MERVIK/TIRPAN"}, {5, "DORVEN/TIRPAN"},
        {6, "UNKNOWN"},       {7, "UNKNOWN"},       {-1, "UNKNOWN"}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(k7m::reading::ResultFile::program_name_of(type), name) << type;
}

TEST(BaseRunner, AnswersEveryLineButExitAndCallWithZero) {
    // In order: an unknown command and an empty line each give 0, both CALL lines give 1 and a
    // message on the error stream, and " EXIT" gives 0 because its leading blank makes the word
    // empty. The exact EXIT ends the loop without a reply, so CALL AFTER gets none. A bare CALL is
    // its own argument, hence the second message.
    std::istringstream in("GET_HEADER\n\nCALL GET_MAXARRS\nCALL\n EXIT\nEXIT\nCALL AFTER\n");
    std::ostringstream out, err;
    k7m::K7M_Runner runner(K7M_FAKE_LIBRARY, {in, out, err});
    runner.run();
    EXPECT_EQ(out.str(), "0\n0\n1\n1\n0\n");
    EXPECT_EQ(err.str(), "Unknown CALL argument: GET_MAXARRS\nUnknown CALL argument: CALL\n");
}

TEST(BaseRunner, RefusesAPathThatDoesNotOpen) {
    std::istringstream in;
    std::ostringstream out, err;
    // The constructor itself fails, before any line is read: it writes the reason to the error
    // stream it was handed and then throws, leaving the reply stream empty.
    EXPECT_THROW(k7m::K7M_Runner("/no/such/library.so", {in, out, err}), k7m::StartupFailure);
    EXPECT_EQ(err.str(), "Error in K7M runner, file not found: /no/such/library.so\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
