/*
 * Pins down the exact text the library's message writers print and what they do to the caller's
 * error counter. A test opens a Capture, calls a writer with kUnit and compares the captured lines
 * with the expected layout. Messages of the name and storage layers share a frame of three empty
 * lines, the error heading, the message's own lines and a closing label line; message 51 goes
 * without it. The remaining tests cover MSGSTO, which prints a prepared buffer, MessageBuffer,
 * which builds one up piece by piece, and the heading for AR routines.
 */
#include <gtest/gtest.h>

#include "tev_fixture.hpp"

namespace qel::tev {
namespace {

using testing::Capture;
using testing::kUnit;
using testing::Lines;

const std::string kError = " *** ERROR return from a  T E V  library routine";

// The arguments stay the same for every case (name MSTRU, number 7, label -12), so the message
// number alone selects the text. The 7 is right-aligned in fields of different widths, ten places
// in message 13 for example, so the blanks in the expected lines are significant.
TEST(NameLayerMessages, LinesOfEveryMessage) {
    const struct {
        std::int32_t number;
        Lines lines;  // after the heading, before the label line
    } cases[] = {
        {11, {"     Array name  MSTRU  is too long"}},
        {12, {"     Illegal character encountered in array name  MSTRU"}},
        {13,
         {"     Illegal \"character number\" ( =         7 ) encountered",
          "     during conversion from numbers to name - corrupt data?"}},
        {15,
         {"     The DMS \"book-keeping-system\" exceeds available",
          "     storage space in work array by      7 words"}},
        {16,
         {"     Array  MSTRU  cannot be defined/redefined",
          "     Implicit numbering is requested, but not specified"}},
        {17,
         {"     Array  MSTRU  cannot be defined/redefined",
          "     The array name already exists (for array no.    7)"}},
        {20,
         {"     Array  MSTRU  cannot be defined/redefined",
          "     The DMS \"book-keeping-system\" is corrupt"}},
        {21,
         {"     Array  MSTRU  cannot be defined/redefined",
          "     Illegal array number ( =    7 ) requested"}},
        {22,
         {"     Storage allocation/release attempted for a non-", "     existing array (MSTRU)"}},
        {23, {"     Name requested for an illegal array number (=    7)"}},
        {24, {"     Pointer requested for an undefined array (MSTRU)"}},
        {25, {"     Inconsistent (corrupt) DMS-info for array MSTRU"}},
        {30, {}},  // no lines of its own: heading and label only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Capture out;
        // Errors count downwards: a counter starting at 0 must stand at -1 after one message.
        std::int32_t counter = 0;
        DMSMSG(c.number, "MSTRU", 7, -12, kUnit, counter, 5);
        EXPECT_EQ(counter, -1);
        // The frame comes first and the label line last, so message 30 with no lines of its own
        // still gives five lines.
        Lines expected{"", "", "", kError};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("     Detected by a DMS-routine called with label   -12");
        EXPECT_EQ(out.lines(), expected);
    }
}

// Message 51 is a follow-up that names the array after another message has reported the error. It
// therefore has no heading or label line and must not count the same error twice.
TEST(NameLayerMessages, OccuredLineAloneAndUncounted) {
    Capture out;
    std::int32_t counter = 0;
    // The length of 8 takes in the three trailing blanks, and they are printed too.
    DMSMSG(51, "MSTRU   ", 0, 3, kUnit, counter, 8);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(out.lines(), (Lines{"     Occured for array  MSTRU   "}));
}

// Print unit 0 suppresses the text but not the count. Starting from -2 shows that the counter is
// decremented to -3 and not just set to -1.
TEST(NameLayerMessages, NoPrintUnitStillCounts) {
    Capture out;
    std::int32_t counter = -2;
    DMSMSG(24, "X", 0, 0, 0, counter, 1);
    EXPECT_EQ(counter, -3);
    EXPECT_TRUE(out.text().empty());
}

// The values v1 and v2 fill the number fields in order, and a message with one field leaves v2
// unused. In the last case 1234567 has seven digits for a field of six, so six asterisks are
// printed in the Fortran manner instead of a shortened number.
TEST(StorageLayerMessages, RemainingLayoutsAndLabelLine) {
    const struct {
        std::int32_t number;
        std::int64_t v1, v2;
        Lines lines;
    } cases[] = {
        {12,
         11,
         15,
         {"     Illegal number of words per element ( =  11 )",
          "     specified for array number    15"}},
        {13, 0, 0, {"     The DMS \"book-keeping-system\" (MCM) is corrupt"}},
        {26, 15, 0, {"     Negative dimension specified for array number    15"}},
        {27,
         15,
         0,
         {"     Negative shrinking (i.e. expansion) attempted", "     for array number    15"}},
        {30,
         15,
         0,
         {"     Attempt to redefine an array ( no.    15 ) for which",
          "     primary storage is already reserved"}},
        {11, 1234567, 0, {"     Illegal data array number ( =****** ) specified"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Capture out;
        MCMMSG(c.number, c.v1, c.v2, 0, 77, kUnit);
        Lines expected{"", "", "", kError};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("     Detected by a DMS-routine called with label    77");
        EXPECT_EQ(out.lines(), expected);
    }
}

// Trailing blanks are dropped at the end of the whole buffer only: the second line of the last
// case keeps its two blanks because more text follows. A buffer of nothing but blanks still prints
// one empty line.
TEST(Msgsto, WritesOneLinePerLineFeedUpToLastNonBlank) {
    const struct {
        std::string buffer;
        Lines lines;
    } cases[] = {
        {std::string(256, ' '), {""}},
        {"*** ERROR IN INIDMS ***" + std::string(100, ' '), {"*** ERROR IN INIDMS ***"}},
        {"*** ERROR IN ARBOOK ***\nDMS not prepared for Name Option  \nOccured during booking of: "
         "X   ",
         {"*** ERROR IN ARBOOK ***", "DMS not prepared for Name Option  ",
          "Occured during booking of: X"}},
    };
    for (const auto& c : cases) {
        Capture out;
        MSGSTO(kUnit, c.buffer);
        EXPECT_EQ(out.lines(), c.lines);
    }
}

// The view has a fixed size of 256 characters and is padded with blanks, while trimmed() leaves
// the padding out. The buffer must remember where its text ends: the blanks after MBIG are text
// and stay in place when append_line adds its line feed behind them.
TEST(MessageBufferTest, ConcatenatesPiecesAndCutsAt256) {
    MessageBuffer buffer;
    EXPECT_EQ(buffer.view(), std::string(256, ' '));
    buffer.set("*** ERROR IN ARBOOK ***");
    buffer.append_line("Insufficient space for array ");
    buffer.append("MBIG    ");
    buffer.append_line(text::int_field(20000000, 10) + " words needed, " +
                       text::int_field(15000000, 10) + " words available");
    EXPECT_EQ(buffer.trimmed(),
              "*** ERROR IN ARBOOK ***\nInsufficient space for array MBIG    \n"
              "  20000000 words needed,   15000000 words available");
    // The text so far takes 23 + 1 + 37 + 1 + 51 = 113 characters, so 143 of the 300 fit and the
    // rest is dropped without an error.
    buffer.append(std::string(300, 'x'));
    EXPECT_EQ(buffer.view().size(), 256u);
    EXPECT_EQ(buffer.view().back(), 'x');
    buffer.clear();
    EXPECT_EQ(buffer.trimmed(), "");
}

TEST(ArHeading, EmptyLineThenIndentedRoutine) {
    Capture out;
    report_ar_heading(kUnit, "ARKEYS");
    EXPECT_EQ(out.lines(), (Lines{"", "  *** ERROR IN ARKEYS ***"}));
}

}  // namespace
}  // namespace qel::tev
