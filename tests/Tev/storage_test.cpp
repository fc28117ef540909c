/*
 * Checks a storage manager that keeps numbered arrays in one 1-based block of 32-bit words. With N
 * arrays, word k holds the element count of array k, word N + k its words per element and word 2N
 * + k its address; words 2N + 1 to 2N + 3 hold the first free word, NWIWA and the high-water mark.
 * DMSOPN prepares the block, MCMDEF defines an array, MCMALC gives it storage and MCMREL takes the
 * storage back. The tests read these control words directly, so they depend on the layout.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tev_fixture.hpp"

namespace qel::tev {
namespace {

using testing::Capture;
using testing::kUnit;
using testing::Lines;
using testing::SmallWorkArray;

const std::string kErrorHeading = " *** ERROR return from a  T E V  library routine";

// Opens N array numbers in `nwiwa` words; expects success.
void open(SmallWorkArray& wa, std::int32_t n, std::int32_t nwiwa, int unit = kUnit) {
    std::int32_t status = 0;
    DMSOPN(wa.iwa(), nwiwa, -n, unit, status);
    // A failed ASSERT leaves only this helper; the calling test runs on with a work array that did
    // not open.
    ASSERT_EQ(status, 0);
}

TEST(Dmsopn, RejectsTooFewNumbersOrTooSmallArray) {
    struct Case {
        std::int32_t nla;
        std::int32_t nwiwa;
    };
    // The smallest N is 11, which needs 3 * 11 + 1 = 34 words, so 33 is one short. Negating the
    // smallest 32-bit integer does not fit in 32 bits, so that case also exercises the sign
    // change.
    const Case cases[] = {
        {-10, 1000},                                       // fewer than 11 array numbers
        {-11, 33},                                         // 3N + 1 words needed
        {11, 1000},                                        // the count must come negative
        {std::numeric_limits<std::int32_t>::min(), 1000},  // N beyond any work array
        {-11, 2000},                                       // more words than the array holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nla " << c.nla << " nwiwa " << c.nwiwa);
        SmallWorkArray wa(1000);
        // A fill other than zero shows writes that a zeroed array would hide, and gives the error
        // counter a known start: one error takes it from 7 to 6.
        for (std::int64_t k = 1; k <= 1000; ++k) wa[k] = 7;
        Capture out;
        std::int32_t status = 0;
        DMSOPN(wa.iwa(), c.nwiwa, c.nla, kUnit, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(wa[3], 6);  // only the error counter changes
        EXPECT_EQ(wa[1], 7);
        EXPECT_EQ(wa[4], 7);
        ASSERT_EQ(out.lines().size(), 5u);
        EXPECT_EQ(out.lines()[3], " *** ERROR RETURN - T E V LIBRARY ROUTINE DMSOPN ***");
        EXPECT_TRUE(wa.guards_intact());
    }
}

TEST(Dmsopn, ReportLayoutShowsBothParameters) {
    SmallWorkArray wa(100);
    Capture out;
    std::int32_t status = 0;
    DMSOPN(wa.iwa(), 33, -11, kUnit, status);
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", " *** ERROR RETURN - T E V LIBRARY ROUTINE DMSOPN ***",
                     "     ILLEGAL PARAMETER(S) : NWIWA, NLA  =      33     -11"}));
}

TEST(Dmsopn, SmallestWorkArrayOpens) {
    SmallWorkArray wa(34);
    open(wa, 11, 34);
    EXPECT_EQ(wa[2 * 11 + 1], 34);  // first free word
    EXPECT_EQ(MCMFRE(wa.iwa()), 1);
}

TEST(Dmsopn, SetsControlWordsAndClearsOnlyTheControlArea) {
    SmallWorkArray wa(2000);
    for (std::int64_t k = 1; k <= 2000; ++k) wa[k] = 0x7777;
    open(wa, 100, 1500, 9);
    // With N = 100, words 1 and 2 hold the offsets 2N and 3N. The three tables are themselves
    // booked as arrays 6, 7 and 8, with 100 one-word entries each, at addresses 1, 101 and 201.
    // Clearing reaches word 3N + 1 = 301, while word 302 keeps its fill.
    const struct {
        std::int64_t word;
        std::int32_t value;
    } expected[] = {{1, 200}, {2, 300},     {3, 0},     {4, 9},      {5, 1},     {6, 100},
                    {7, 100}, {8, 100},     {9, 0},     {10, 0},     {11, 0},    {100, 0},
                    {101, 0}, {105, 0},     {106, 1},   {107, 1},    {108, 1},   {109, 0},
                    {110, 0}, {111, 0},     {201, 301}, {202, 1500}, {203, 301}, {204, 0},
                    {205, 0}, {206, 1},     {207, 101}, {208, 201},  {209, 0},   {300, 0},
                    {301, 0}, {302, 0x7777}};
    for (const auto& e : expected) EXPECT_EQ(wa[e.word], e.value) << "word " << e.word;
    EXPECT_EQ(wa[2000], 0x7777);
}

// A data manager of N = 100 with its names table, as ARINIT leaves it before
// booking: the first free word is 501.
class Allocation : public ::testing::Test {
  protected:
    void SetUp() override {
        open(wa, 100, 1000);
        DMSANN(wa.iwa(), 0);
        ASSERT_EQ(wa[201], 501);
    }
    // Returns the element pointer, which counts from 1 in elements of wpe words. For doubles it is
    // therefore not the word address that table 8 holds.
    std::int32_t define_and_allocate(std::int32_t k, std::int32_t count, std::int32_t wpe) {
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), k, count, wpe, 0, status);
        const std::int32_t pointer = MCMALC(wa.iwa(), k, 0, status);
        EXPECT_EQ(status, 0);
        return pointer;
    }
    SmallWorkArray wa{1000};
};

TEST_F(Allocation, RoundsStartsToElementsAndEndsToOddWords) {
    // The steps build on each other: each starts at the first free word the one before left. The
    // pointer is (address - 1) / wpe + 1, for array 12 (511 - 1) / 2 + 1 = 256. Its 3 doubles take
    // 6 words, so 517 comes next. Array 13 uses one word, and 518 is raised to 519.
    const struct {
        std::int32_t k, count, wpe;
        std::int32_t address, pointer, first_free;
    } steps[] = {
        {11, 10, 1, 501, 501, 511},  // integers straight after the names table
        {12, 3, 2, 511, 256, 517},   // doubles: pointer into the 64-bit view
        {13, 0, 1, 517, 517, 519},   // no elements still take a word, end made odd
        {14, 1, 2, 519, 260, 521},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.k);
        EXPECT_EQ(define_and_allocate(s.k, s.count, s.wpe), s.pointer);
        EXPECT_EQ(wa[200 + s.k], s.address);
        EXPECT_EQ(wa[201], s.first_free);
        EXPECT_EQ(wa[203], s.first_free - 1);  // high-water mark follows
    }
    EXPECT_EQ(wa.error_count(), 0);
}

TEST(AllocationOddN, EvenFirstFreeWordStartsOneLater) {
    const struct {
        bool names_table;
        std::int32_t wpe;
        std::int32_t address, pointer;
    } cases[] = {{false, 1, 35, 35}, {false, 2, 35, 18}, {true, 1, 57, 57}, {true, 2, 57, 29}};
    // An even first free word is passed over even for one-word elements: 34 becomes 35 and 56
    // becomes 57. For doubles the pointer is then (35 - 1) / 2 + 1 = 18 or (57 - 1) / 2 + 1 = 29.
    for (const auto& c : cases) {
        SmallWorkArray wa(200);
        open(wa, 11, 200);
        if (c.names_table) DMSANN(wa.iwa(), 0);
        EXPECT_EQ(wa[23], c.names_table ? 56 : 34);  // 5N+1 or 3N+1: even
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), 11, 1, c.wpe, 0, status);
        EXPECT_EQ(MCMALC(wa.iwa(), 11, 0, status), c.pointer);
        EXPECT_EQ(wa[33], c.address);
        EXPECT_EQ(status, 0);
    }
}

TEST(AllocationLimit, EndAtNwiwaPlusOneFitsOneMoreWordDoesNot) {
    // N = 11 in 100 words: storage starts at word 35.
    SmallWorkArray wa(100);
    open(wa, 11, 100);
    std::int32_t status = 0;
    // Words 35 to 100 are exactly 66 words. The first free word becomes 101 = NWIWA + 1, the
    // highest value allowed, with 0 words left.
    MCMDEF(wa.iwa(), 11, 66, 1, 0, status);
    EXPECT_EQ(MCMALC(wa.iwa(), 11, 0, status), 35);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(MCMFRE(wa.iwa()), 0);

    SmallWorkArray wb(100);
    open(wb, 11, 100);
    // With 67 words the end is 35 + 67 = 102, made odd as 103. That is 2 above the limit of 101,
    // hence the 2 in the message although only one more word was asked for.
    MCMDEF(wb.iwa(), 11, 67, 1, 0, status);
    Capture out;
    EXPECT_EQ(MCMALC(wb.iwa(), 11, 0, status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(wb.error_count(), -1);
    EXPECT_EQ(wb[33], 0);   // no address
    EXPECT_EQ(wb[23], 34);  // first free word unchanged
    EXPECT_EQ(out.lines(), (Lines{"", "", "", kErrorHeading,
                                  "     Available primary (\"core\") storage (of       100 words)",
                                  "     exceeded (by         2 words) for array number    11"}));
}

TEST(AllocationLimit, HugeCountIsMeasuredIn64Bits) {
    SmallWorkArray wa(100);
    open(wa, 11, 100);
    std::int32_t status = 0;
    // MCMDEF accepts this size; the limit is applied in MCMALC. In 32 bits the product 10 * (2^31
    // - 1) would wrap to -10 and seem to fit.
    MCMDEF(wa.iwa(), 11, std::numeric_limits<std::int32_t>::max(), 10, 0, status);
    ASSERT_EQ(status, 0);
    Capture out;
    EXPECT_EQ(MCMALC(wa.iwa(), 11, 0, status), 0);
    EXPECT_EQ(status, -1);
    // 10 * (2^31 - 1) words are missing: too wide for the field.
    EXPECT_EQ(out.lines().at(5), "     exceeded (by********** words) for array number    11");
    EXPECT_TRUE(wa.guards_intact());
}

TEST_F(Allocation, AllocatingAgainReturnsOldStorageWithWarningOnly) {
    const std::int32_t pointer = define_and_allocate(12, 3, 2);
    const std::int32_t first_free = wa[201];
    Capture out;
    std::int32_t status = 0;
    // A repeated request counts as success. Table 8 has room for one address per array, so
    // allocating afresh would lose track of the first storage.
    EXPECT_EQ(MCMALC(wa.iwa(), 12, 0, status), pointer);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wa.error_count(), 0);
    EXPECT_EQ(wa[201], first_free);
    EXPECT_EQ(out.lines(), (Lines{"", "", "", " *** WARNING from a  T E V  library routine",
                                  "     Primary storage requested for an array (no.    12 )",
                                  "     already occupying storage  -  old storage used"}));
}

TEST_F(Allocation, DefinitionErrorsLeaveTablesUnchanged) {
    // Array 11 gets storage first because the last case depends on it: an array without an address
    // may be redefined.
    define_and_allocate(11, 4, 1);
    struct Case {
        std::int32_t k, count, wpe;
        std::string first_line;
    };
    // Definable numbers run from 11 to N = 100 and words per element from 1 to 10, so these limits
    // are tried one step outside.
    const Case cases[] = {
        {10, 1, 1, "     Illegal data array number ( =    10 ) specified"},
        {101, 1, 1, "     Illegal data array number ( =   101 ) specified"},
        {12, 1, 0, "     Illegal number of words per element ( =   0 )"},
        {12, 1, 11, "     Illegal number of words per element ( =  11 )"},
        {12, -1, 1, "     Negative dimension specified for array number    12"},
        {11, 8, 2, "     Attempt to redefine an array ( no.    11 ) for which"},
    };
    std::int32_t errors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        Capture out;
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), c.k, c.count, c.wpe, 0, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(wa.error_count(), --errors);
        ASSERT_GE(out.lines().size(), 5u);
        EXPECT_EQ(out.lines()[3], kErrorHeading);
        EXPECT_EQ(out.lines()[4], c.first_line);
        EXPECT_EQ(wa[12], 0);
        EXPECT_EQ(wa[112], 0);
        EXPECT_EQ(wa[11], 4);  // array 11 keeps its definition
        EXPECT_EQ(wa[111], 1);
    }
}

TEST_F(Allocation, UndefinedArrayGetsNoStorage) {
    Capture out;
    std::int32_t status = 0;
    EXPECT_EQ(MCMALC(wa.iwa(), 15, 0, status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", kErrorHeading, "     Primary storage allocation attempted for",
                     "     an undefined array  (no.    15 )"}));
}

TEST_F(Allocation, RedefinitionWithoutStorageChangesCountAndSize) {
    std::int32_t status = 0;
    MCMDEF(wa.iwa(), 20, 0, 10, 0, status);
    MCMDEF(wa.iwa(), 20, 7, 2, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wa[20], 7);
    EXPECT_EQ(wa[120], 2);
}

// Words of an array's storage, from its address in table 8.
std::vector<std::int32_t> contents(const SmallWorkArray& wa, std::int64_t n, std::int32_t k) {
    const std::int64_t address = wa[2 * n + k];
    const std::int64_t words = std::int64_t{wa[k]} * wa[n + k];
    std::vector<std::int32_t> out;
    for (std::int64_t i = 0; i < words; ++i) out.push_back(wa[address + i]);
    return out;
}

TEST(Release, MovesArraysAboveDownKeepingContents) {
    // N = 20: storage starts at 61. Arrays are allocated 13, 12, 11 so that the
    // address order is the reverse of the number order.
    SmallWorkArray wa(200);
    open(wa, 20, 200);
    std::int32_t status = 0;
    MCMDEF(wa.iwa(), 13, 3, 1, 0, status);
    MCMDEF(wa.iwa(), 12, 2, 2, 0, status);
    MCMDEF(wa.iwa(), 11, 5, 1, 0, status);
    EXPECT_EQ(MCMALC(wa.iwa(), 13, 0, status), 61);  // 61..63, next 65
    EXPECT_EQ(MCMALC(wa.iwa(), 12, 0, status), 33);  // 65..68
    EXPECT_EQ(MCMALC(wa.iwa(), 11, 0, status), 69);  // 69..73, next 75
    ASSERT_EQ(status, 0);
    for (std::int64_t w = 61; w <= 73; ++w) wa[w] = static_cast<std::int32_t>(1000 + w);
    const auto doubles = contents(wa, 20, 12);
    const auto ints = contents(wa, 20, 11);

    // The gap closes in address order: array 12 goes from 65 to 61, then array 11 from 69 to 65.
    // In number order, array 11 would land on words 61 to 65 and destroy the first word of array
    // 12. Pointers fetched before a release can be stale after it: that of array 12 falls from 33
    // to 31.
    MCMREL(wa.iwa(), 13, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wa[53], 0);   // released: no address
    EXPECT_EQ(wa[13], 3);   // count kept
    EXPECT_EQ(wa[52], 61);  // doubles moved to 61, pointer 31
    EXPECT_EQ(wa[51], 65);  // integers right behind them
    EXPECT_EQ(wa[41], 71);  // 65 + 5 = 70, made odd
    EXPECT_EQ(wa[43], 74);  // high-water mark not lowered
    EXPECT_EQ(contents(wa, 20, 12), doubles);
    EXPECT_EQ(contents(wa, 20, 11), ints);
    std::int32_t ptr_status = 0;
    EXPECT_EQ(MCMALC(wa.iwa(), 13, 0, ptr_status), 71);  // can be given storage again
}

TEST(Release, DoublesAboveAnOddGapStayElementAligned) {
    // Releasing a 2-word integer array leaves NEXT even; the double above
    // goes to the next odd start.
    SmallWorkArray wa(200);
    open(wa, 20, 200);
    std::int32_t status = 0;
    MCMDEF(wa.iwa(), 11, 1, 1, 0, status);  // 61, next 63
    MCMDEF(wa.iwa(), 12, 1, 1, 0, status);  // 63, next 65
    MCMDEF(wa.iwa(), 13, 2, 2, 0, status);  // 65..68, next 69
    for (std::int32_t k : {11, 12, 13}) MCMALC(wa.iwa(), k, 0, status);
    wa[65] = 1;
    wa[66] = 2;
    wa[67] = 3;
    wa[68] = 4;
    // The doubles move from 65..68 to 63..66, so source and target overlap in words 65 and 66. The
    // copy has to start with the lowest word; starting with the highest would overwrite the values
    // 1 and 2 before they are read.
    MCMREL(wa.iwa(), 11, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wa[52], 61);  // one word at 61, NEXT 62
    EXPECT_EQ(wa[53], 63);  // ceil(61/2)*2 + 1 = 63
    EXPECT_EQ((std::vector<std::int32_t>{wa[63], wa[64], wa[65], wa[66]}),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(wa[41], 67);
}

TEST(Release, ZeroCountArrayOnlyLosesItsAddress) {
    SmallWorkArray wa(200);
    open(wa, 20, 200);
    std::int32_t status = 0;
    // Array 11 has no elements but still takes word 61, which puts array 12 at 63. Its release has
    // no element words to close up, so array 12 stays and the first free word remains 65.
    MCMDEF(wa.iwa(), 11, 0, 1, 0, status);
    MCMDEF(wa.iwa(), 12, 2, 1, 0, status);
    MCMALC(wa.iwa(), 11, 0, status);
    MCMALC(wa.iwa(), 12, 0, status);
    const std::int32_t first_free = wa[41];
    MCMREL(wa.iwa(), 11, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wa[51], 0);
    EXPECT_EQ(wa[52], 63);
    EXPECT_EQ(wa[41], first_free);
}

TEST(Release, ErrorsAndCorruptTablesMoveNothing) {
    struct Case {
        const char* what;
        std::int32_t k;
        std::int64_t word;  // word to corrupt (0: none)
        std::int32_t value;
        std::string line;  // first message line
    };
    // With N = 20, words 11 and 12 are the counts of arrays 11 and 12, word 32 is the words per
    // element of array 12 and word 42 is NWIWA. The damage is done after the allocations, so the
    // tables were still sound when storage was given out.
    const Case cases[] = {
        {"number out of range", 21, 0, 0, "     Illegal data array number ( =    21 ) specified"},
        {"negative count", 11, 11, -4, "     Negative shrinking (i.e. expansion) attempted"},
        {"array above without size", 11, 32, 0,
         "     The DMS \"book-keeping-system\" (MCM) is corrupt"},
        {"array above beyond NWIWA", 11, 12, 1000,
         "     The DMS \"book-keeping-system\" (MCM) is corrupt"},
        {"NWIWA beyond the array", 11, 42, 5000,
         "     The DMS \"book-keeping-system\" (MCM) is corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallWorkArray wa(200);
        open(wa, 20, 200);
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), 11, 3, 1, 0, status);
        MCMDEF(wa.iwa(), 12, 3, 1, 0, status);
        MCMDEF(wa.iwa(), 13, 1, 1, 0, status);  // highest defined number, no storage
        MCMALC(wa.iwa(), 11, 0, status);
        MCMALC(wa.iwa(), 12, 0, status);
        // Words 61 to 67 cover both arrays and the filler word between them. Contents and
        // addresses must both stay as they were, since a move broken off halfway would leave them
        // out of step.
        for (std::int64_t w = 61; w <= 67; ++w) wa[w] = static_cast<std::int32_t>(w);
        if (c.word != 0) wa[c.word] = c.value;
        Capture out;
        MCMREL(wa.iwa(), c.k, 0, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(wa.error_count(), -1);
        ASSERT_GE(out.lines().size(), 5u);
        EXPECT_EQ(out.lines()[4], c.line);
        EXPECT_EQ(wa[51], 61);
        EXPECT_EQ(wa[52], 65);
        for (std::int64_t w = 61; w <= 67; ++w) EXPECT_EQ(wa[w], w);
        EXPECT_TRUE(wa.guards_intact());
    }
}

TEST(CorruptControlArea, AllocationReportsCorruptionAndWritesNothingOutside) {
    // Sound values here are 61 in word 41, 200 in word 42 and 2N = 40 in word 1. Used unchecked, a
    // first free word of 500 would put the array past the end, and 5 would put it into the count
    // table.
    const struct {
        const char* what;
        std::int64_t word;
        std::int32_t value;
    } cases[] = {
        {"first free word beyond NWIWA", 41, 500},
        {"first free word inside the control area", 41, 5},
        {"NWIWA beyond the array", 42, 1 << 30},
        {"offset word", 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallWorkArray wa(200);
        open(wa, 20, 200);
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), 11, 3, 1, 0, status);
        wa[c.word] = c.value;
        Capture out;
        EXPECT_EQ(MCMALC(wa.iwa(), 11, 0, status), 0);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out.lines().at(4), "     The DMS \"book-keeping-system\" (MCM) is corrupt");
        EXPECT_EQ(wa[51], 0);
        EXPECT_TRUE(wa.guards_intact());
    }
}

TEST(CorruptControlArea, HugeMaximumArrayNumberStaysInside) {
    SmallWorkArray wa(200);
    open(wa, 20, 200);
    // Word 6 holds the highest array number, so a range check against it alone would let 1000
    // through. The table entries for that number, words 1000, 1020 and 1040, lie far beyond the
    // 200 words.
    wa[6] = std::numeric_limits<std::int32_t>::max();
    std::int32_t status = 0;
    MCMDEF(wa.iwa(), 1000, 3, 1, 0, status);
    MCMALC(wa.iwa(), 1000, 0, status);
    MCMREL(wa.iwa(), 1000, 0, status);
    PUTIN1(wa.iwa(), 8, 1, 5);
    EXPECT_EQ(INGET1(wa.iwa(), 1000, 1), 0);
    EXPECT_LT(status, 0);
    EXPECT_TRUE(wa.guards_intact());
}

// Array 11 gets words 61 to 64, which leaves 65 as the first free word. Array 12 has a count but
// address 0.
class EntryAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        open(wa, 20, 200);
        std::int32_t status = 0;
        MCMDEF(wa.iwa(), 11, 4, 1, 0, status);
        MCMDEF(wa.iwa(), 12, 2, 1, 0, status);  // defined, never given storage
        MCMALC(wa.iwa(), 11, 0, status);
    }
    SmallWorkArray wa{200};
};

TEST_F(EntryAccess, ReadsAndWritesEntriesOfTables) {
    EXPECT_EQ(INGET1(wa.iwa(), 8, 1), 65);   // first free word
    EXPECT_EQ(INGET1(wa.iwa(), 8, 2), 200);  // NWIWA
    EXPECT_EQ(INGET1(wa.iwa(), 7, 11), 1);
    PUTIN1(wa.iwa(), 11, 4, 99);
    EXPECT_EQ(wa[64], 99);
    EXPECT_EQ(INGET1(wa.iwa(), 11, 4), 99);
}

TEST_F(EntryAccess, FaultsPrintTheirBlockAndChangeNothing) {
    struct Case {
        std::int32_t array, index;
        Lines block;  // lines between the routine line and the two empty lines
    };
    // The legal range starts at 1 and not at 11 as for definitions, because the control tables can
    // be accessed as arrays too. Array 11 has 4 entries, so the indices 0 and 5 lie just outside.
    const Case cases[] = {
        {0,
         1,
         {"       Illegal array number:", "       dms array      =        0",
          "       legal range is 1 -       20"}},
        {21,
         1,
         {"       Illegal array number:", "       dms array      =       21",
          "       legal range is 1 -       20"}},
        {11,
         0,
         {"       Illegal index:", "       dms array      =       11",
          "       no elements    =        4", "       index          =        0"}},
        {11,
         5,
         {"       Illegal index:", "       dms array      =       11",
          "       no elements    =        4", "       index          =        5"}},
        {12,
         1,
         {"       Specified array is not in IWA:", "       dms array      =       12",
          "       pointer in IWA =        0"}},
    };
    for (const Case& c : cases) {
        for (const std::string routine : {"INGET1", "PUTIN1"}) {
            SCOPED_TRACE(routine + " " + std::to_string(c.array) + "," + std::to_string(c.index));
            Capture out;
            const std::int32_t before = wa[c.array > 0 ? 61 : 1];
            if (routine == "INGET1") {
                EXPECT_EQ(INGET1(wa.iwa(), c.array, c.index), 0);
            } else {
                PUTIN1(wa.iwa(), c.array, c.index, 12345);
            }
            Lines expected{"", "   *** ERROR in " + routine + " ***"};
            expected.insert(expected.end(), c.block.begin(), c.block.end());
            expected.insert(expected.end(), {"", ""});
            EXPECT_EQ(out.lines(), expected);
            // Unlike a failed MCMDEF or MCMALC, a refused access leaves the error counter alone.
            // The 0 from INGET1 may also be a real entry, so only the printed block tells the two
            // apart.
            EXPECT_EQ(wa.error_count(), 0);
            EXPECT_EQ(wa[c.array > 0 ? 61 : 1], before);
        }
    }
}

TEST_F(EntryAccess, SilentWithoutPrintUnit) {
    // Print unit 0 in word 4 turns the report off; index 9 of 4 is still refused with 0.
    wa[4] = 0;
    Capture out;
    EXPECT_EQ(INGET1(wa.iwa(), 11, 9), 0);
    EXPECT_TRUE(out.text().empty());
}

}  // namespace
}  // namespace qel::tev
