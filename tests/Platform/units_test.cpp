/*
 * Opens scratch units, writes lines to them and checks the collected text, including what closing,
 * reopening and writing to a unit that is not open do to it.
 */
#include "units.hpp"

#include <gtest/gtest.h>

namespace qel::platform {
namespace {

TEST(Units, ScratchUnitCollectsRecordsUntilClosed) {
    ASSERT_EQ(unit_open_scratch(12), 0);
    EXPECT_TRUE(unit_is_open(12));
    unit_write(12, " error, lab: 200");
    unit_write(12, "second");
    // Each write ends its line with a newline and keeps leading blanks.
    EXPECT_EQ(unit_contents(12), " error, lab: 200\nsecond\n");
    EXPECT_EQ(unit_close(12), 0);
    EXPECT_FALSE(unit_is_open(12));
    EXPECT_EQ(unit_contents(12), "");
    EXPECT_EQ(unit_close(12), 0);  // closing twice is no error
}

TEST(Units, ReopeningAScratchUnitStartsEmpty) {
    ASSERT_EQ(unit_open_scratch(13), 0);
    unit_write(13, "old");
    // No close comes between the two opens; the second one alone discards "old".
    ASSERT_EQ(unit_open_scratch(13), 0);
    EXPECT_EQ(unit_contents(13), "");
    unit_close(13);
}

TEST(Units, StandardOutputAndClosedUnits) {
    ::testing::internal::CaptureStdout();
    unit_write(kStandardOutput, " line");
    // Writes to units that are not open vanish without an error or any output.
    unit_write(0, "dropped");
    unit_write(42, "dropped too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " line\n");
}

}  // namespace
}  // namespace qel::platform
