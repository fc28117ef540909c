/*
 * Checks the typed views over a block of 32-bit words and the helpers that clear, copy and fill
 * words. The views share the same memory but count in their own element size, and bounds are
 * enforced by giving back empty views or shortening the work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "tev_fixture.hpp"

namespace qel::tev {
namespace {

TEST(WorkArrayViews, ElementPointersIndexTheirOwnView) {
    testing::SmallWorkArray wa(20);
    const WorkArray iwa = wa.iwa();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(iwa.words) % 8, 0u);
    iwa.doubles(3, 1)[0] = 2.5;  // words 5 and 6
    EXPECT_EQ(iwa.ints(5, 2).data(), &iwa[5]);
    iwa.reals(7, 1)[0] = 1.5f;
    EXPECT_EQ(static_cast<const void*>(iwa.reals(7, 1).data()), static_cast<void*>(&iwa[7]));
    EXPECT_EQ(iwa.doubles(3, 1)[0], 2.5);
    EXPECT_EQ(iwa.doubles(10, 1).size(), 1u);  // words 19, 20
    // Views that would reach outside are empty.
    EXPECT_TRUE(iwa.doubles(11, 1).empty());
    EXPECT_TRUE(iwa.ints(20, 2).empty());
    EXPECT_TRUE(iwa.ints(0, 1).empty());
    EXPECT_TRUE(iwa.reals(1, -1).empty());
    // Word 21 is the first guard word, so a result of 0 shows that the guard value was not read.
    EXPECT_EQ(iwa.word(21), 0);
    iwa.set_word(21, 9);
    iwa.set_word(0, 9);
    EXPECT_TRUE(wa.guards_intact());
}

TEST(WorkBlockTest, ClearGivesZerosBack) {
    WorkBlock block(1 << 20);
    const WorkArray iwa = block.view();
    ASSERT_EQ(iwa.size, 1 << 20);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(iwa.words) % 8, 0u);
    iwa[1] = 5;
    iwa[iwa.size] = 6;
    block.clear();
    EXPECT_EQ(iwa[1], 0);
    EXPECT_EQ(iwa[iwa.size], 0);
}

TEST(WordHelpers, CopyGoesLowestWordFirst) {
    std::vector<std::int32_t> words(10);
    std::iota(words.begin(), words.end(), 1);
    // Overlapping copy one word up: the first word spreads, as a word-by-word
    // copy from the lowest word does.
    WCOPY(std::span(words).first(5), std::span(words).subspan(1), 5);
    // A copy that preserves overlapping sources, as memmove does, would give 1, 1, 2, 3, 4, 5 at
    // the start instead.
    EXPECT_EQ(words, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 7, 8, 9, 10}));
    std::iota(words.begin(), words.end(), 1);
    WCOPY(std::span(words).subspan(2), std::span(words), 4);  // downward
    EXPECT_EQ(words, (std::vector<std::int32_t>{3, 4, 5, 6, 5, 6, 7, 8, 9, 10}));
    WCOPY(std::span(words).subspan(0, 3), std::span(words).subspan(5), 0);
    WCOPY(std::span(words).subspan(0, 3), std::span(words).subspan(5), -3);
    EXPECT_EQ(words[5], 6);
    // Never more than the spans hold.
    std::vector<std::int32_t> small(2, 0);
    WCOPY(words, small, 100);
    EXPECT_EQ(small, (std::vector<std::int32_t>{3, 4}));
}

TEST(WordHelpers, FillSetsProductOfCounts) {
    // The product is capped at the 8 words of the span, and a zero or negative product fills
    // nothing, though two negative counts give 6. The products 2^80 and 2^63 do not fit in a
    // signed 64-bit integer, yet must still count as large.
    const struct {
        std::int64_t n, m;
        std::size_t filled;
    } cases[] = {{2, 3, 6},   {0, 5, 0},
                 {4, 0, 0},   {-2, 3, 0},
                 {-2, -3, 6}, {std::int64_t{1} << 40, std::int64_t{1} << 40, 8},
                 {3, 100, 8}, {std::numeric_limits<std::int64_t>::min(), -1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " x " << c.m);
        std::vector<std::int32_t> words(10, 0);
        WFILL(std::span(words).first(8), c.n, c.m, 7);
        EXPECT_EQ(std::count(words.begin(), words.end(), 7), static_cast<long>(c.filled));
        EXPECT_EQ(words[8], 0);
    }
}

}  // namespace
}  // namespace qel::tev
