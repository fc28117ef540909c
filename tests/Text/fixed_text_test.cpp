/*
 * Checks the helpers for fixed-width text: blank-padded fields, trimming, and integers written to
 * and read from columns. Writing marks a number that does not fit with asterisks, while reading
 * reports bad input as an empty optional.
 */
#include "fixed_text.hpp"

#include <gtest/gtest.h>

namespace qel::text {
namespace {

TEST(FixedText, PutCutsAndPads) {
    std::string field(6, 'x');
    put(field, "AB");
    EXPECT_EQ(field, "AB    ");
    put(field, "ABCDEFGH");
    EXPECT_EQ(field, "ABCDEF");
    EXPECT_EQ(padded("", 3), "   ");
}

TEST(FixedText, TrimmedLength) {
    EXPECT_EQ(trimmed_length(""), 0u);
    EXPECT_EQ(trimmed_length("    "), 0u);
    // The length runs to the last character that is not blank, so leading and inner blanks count.
    EXPECT_EQ(trimmed_length(" A B  "), 4u);
    EXPECT_EQ(trim_right(" A B  "), " A B");
    EXPECT_EQ(trim_left("  A B "), "A B ");
    EXPECT_EQ(trim_left("   "), "");
}

TEST(FixedText, IntFieldsRightAlignedWithAsterisksOnOverflow) {
    struct Case {
        std::int64_t v;
        std::size_t w;
        const char* want;
    };
    // The sign needs a column too: -100 takes four and overflows a field of three.
    for (const Case& c : {Case{14, 4, "  14"}, Case{0, 8, "       0"}, Case{-5, 3, " -5"},
                          Case{12345, 4, "****"}, Case{-100, 3, "***"}, Case{7, 1, "7"}}) {
        EXPECT_EQ(int_field(c.v, c.w), c.want) << c.v << " in " << c.w;
    }
    std::string line = "abcdef";
    put_int(std::span<char>(line).subspan(1, 3), 42);
    EXPECT_EQ(line, "a 42ef");
}

TEST(FixedText, ReadIntIgnoresBlanksAndRefusesJunk) {
    struct Case {
        const char* field;
        std::optional<std::int32_t> want;
    };
    // Blanks are skipped even between digits, so " 1 2" reads as 12, and a blank or empty field
    // reads as 0. Values must fit in 32 bits: 2147483647 is accepted and 2147483648 refused. The
    // twenty-digit number exceeds 64 bits as well.
    for (const Case& c :
         {Case{"   3", 3}, Case{"    ", 0}, Case{"", 0}, Case{" 1 2", 12}, Case{"  -7", -7},
          Case{"+8", 8}, Case{"  1A", std::nullopt}, Case{"1-2", std::nullopt},
          Case{"--1", std::nullopt}, Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN},
          Case{"2147483648", std::nullopt}, Case{"99999999999999999999", std::nullopt}}) {
        EXPECT_EQ(read_int(c.field), c.want) << '"' << c.field << '"';
    }
}

}  // namespace
}  // namespace qel::text
