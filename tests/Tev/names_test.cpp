/*
 * Tests how names of up to eight characters are packed into pairs of integers, and how the names
 * table kept inside a work array uses them to define, find, allocate and release arrays. DMSOPN
 * sets up the book-keeping area and DMSANN adds the table after it, which has to happen before a
 * name can be defined. Calls share state through the work array's words, so the tests read and
 * overwrite those directly. Failures show up as a falling error count and as printed lines, which
 * Capture collects for exact comparison. The last tests hold NamesIndex and NameDefinitions to the
 * results of the plain calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tev_fixture.hpp"

namespace qel::tev {
namespace {

using testing::Capture;
using testing::kUnit;
using testing::Lines;
using testing::SmallWorkArray;

const std::string kErrorHeading = " *** ERROR return from a  T E V  library routine";
// Closes most of the expected messages, since the tests pass label 0. The complaint of a DMSANN
// call out of order has no such line.
const std::string kLabel0 = "     Detected by a DMS-routine called with label     0";

// Each character becomes a two-digit group, its ASCII code less 30, four groups to an integer and
// filled from the left. "A" is 65, so group 35 and first integer 35000000; "MSCRA" spills its
// fifth character into the second integer. The leading zero of "!" (33, group 03) is lost in
// print, which leaves 3000000.
TEST(Packing, KnownNamesRoundTrip) {
    const struct {
        std::string_view name;
        PackedName packed;
    } cases[] = {
        {"A", {35000000, 0}},
        {"ABC", {35363700, 0}},
        {"abc", {67686900, 0}},
        {"ABCD", {35363738, 0}},
        {"ABCDEFGH", {35363738, 39404142}},
        {"MSCRA", {47533752, 35000000}},
        {"!", {3000000, 0}},
        {"~~~~~~~~", {96969696, 96969696}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packed = pack_name(c.name);
        ASSERT_TRUE(packed);
        EXPECT_EQ(*packed, c.packed);
        const NameField field = unpack_name(c.packed);
        EXPECT_TRUE(field.ok);
        EXPECT_EQ(field.text(), c.name);
        // text() gives the name alone, while field() is blank-filled to the full eight characters.
        EXPECT_EQ(field.field(), text::padded(c.name, 8));
    }
}

// The cases sit just beyond the limits: nine characters, an embedded blank (32, one below "!"),
// 127 (one above "~"), a byte over 127 in the second integer's part, and a control character.
TEST(Packing, RejectsLongNamesAndCharactersOutsidePrintableRange) {
    for (std::string_view bad :
         {std::string_view("ABCDEFGHI"), std::string_view("AB DEF"), std::string_view("A\x7f"),
          std::string_view("ABCDE\x80"), std::string_view("A\tB")}) {
        EXPECT_FALSE(pack_name(bad)) << bad;
    }
}

// Decoding keeps what it read before the fault: 39409942 splits into 39, 40, 99, 42, so E and F
// join ABCD and group 99 (character 129) stops it with ok false. The largest 32-bit integer leaves
// 2147 as its leading group, which is no character either.
TEST(Unpacking, ZeroGroupEndsNameIllegalGroupStopsIt) {
    const struct {
        PackedName packed;
        std::string_view text;
        bool ok;
    } cases[] = {
        {{35003600, 0}, "A", true},         // a zero group ends the name
        {{35000000, 39000000}, "A", true},  // second integer not read after the end
        {{35363738, -5}, "ABCD", true},     // only a positive second integer counts
        {{0, 0}, "", true},
        {{2000000, 0}, "", false},  // character number 32: the blank
        {{35363738, 39409942}, "ABCDEF", false},
        {{std::numeric_limits<std::int32_t>::max(), 0}, "", false},
        {{-35000000, 0}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.packed.first << "," << c.packed.second);
        const NameField field = unpack_name(c.packed);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.ok, c.ok);
        EXPECT_EQ(field.field(), text::padded(c.text, 8));
    }
}

TEST(Unpacking, NumnamReportsIllegalCharacterNumber) {
    // A caller without a data manager passes a block whose words 3 and 4 are
    // the error counter and print unit.
    SmallWorkArray block(4);
    // The print unit must be set before the call, as the message goes to the unit the block names.
    // Group 2 of 2000000 stands for character 2 + 30 = 32, the number the message shows.
    block[4] = kUnit;
    Capture out;
    const NameField field = NUMNAM(block.iwa(), 2000000, 0, 0);
    EXPECT_EQ(field.length, 0);
    // Errors are counted downwards from 0, so one error leaves -1.
    EXPECT_EQ(block[3], -1);
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", kErrorHeading,
                     "     Illegal \"character number\" ( =        32 ) encountered",
                     "     during conversion from numbers to name - corrupt data?", kLabel0}));
    EXPECT_TRUE(block.guards_intact());
}

// N = 30 in 500 words with the names table at 91 .. 150.
class Names : public ::testing::Test {
  protected:
    // With N = 30, array k has its count in word k and its address in word 2N + k. The slots of
    // numbers 1 to 10 serve the system itself: word 2 is the last book-keeping word, 3 the error
    // count, 4 the print unit, 61 the first free word and 65 the start of the names table.
    void SetUp() override {
        std::int32_t status = 0;
        DMSOPN(wa.iwa(), 500, -30, kUnit, status);
        DMSANN(wa.iwa(), 0);
        ASSERT_EQ(wa[65], 91);
        ASSERT_EQ(wa[61], 151);
    }
    void define(std::string_view name, std::int32_t k, std::int32_t count = 2,
                std::int32_t wpe = 1) {
        // The last argument is the length of the name; the library calls here that take a name are
        // given it separately.
        DMSDEF(wa.iwa(), name, k, count, wpe, 0, static_cast<std::int32_t>(name.size()));
    }
    std::int32_t number(std::string_view name) {
        return DMSNUM(wa.iwa(), name, 0, static_cast<std::int32_t>(name.size()));
    }
    SmallWorkArray wa{500};
};

// The pair of number k lies at table + 2k - 2 and the word after it. Pair 2 (word 93) belongs to a
// reserved number, so its first word holds the highest number to search, which starts at 10.
TEST_F(Names, TableIsCreatedOnceRightAfterControlArea) {
    EXPECT_EQ(wa[2], 150);  // book-keeping area grew by 2N
    EXPECT_EQ(wa[93], 10);  // highest number defined through a name
    EXPECT_EQ(wa[91], 0);
    Capture out;
    DMSANN(wa.iwa(), 0);
    EXPECT_EQ(wa.error_count(), -1);
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", kErrorHeading, "     Subroutine DMSANN is called out of order",
                     "     (or the DMS \"book-keeping-system\" is corrupt)"}));
    // The refused second call must not reserve another 60 words.
    EXPECT_EQ(wa[61], 151);
}

TEST(NamesTable, TooLittleSpaceReportsExcess) {
    SmallWorkArray wa(120);
    std::int32_t status = 0;
    DMSOPN(wa.iwa(), 120, -30, kUnit, status);
    Capture out;
    DMSANN(wa.iwa(), 0);
    // 91 + 60 - 1 = 150 words are needed, 120 exist.
    EXPECT_EQ(out.lines(), (Lines{"", "", "", kErrorHeading,
                                  "     The DMS \"book-keeping-system\" exceeds available",
                                  "     storage space in work array by     30 words", kLabel0}));
    // A refused table leaves no trace: its start stays 0 and the first free word is still 91,
    // right after the 90 control words.
    EXPECT_EQ(wa[65], 0);
    EXPECT_EQ(wa[61], 91);
}

// MSTRU packs to 47535452 and 55000000, MSTR to 47535452 and 0. Only the second integer tells them
// apart, so a look-up has to compare both. Case matters too.
TEST_F(Names, DefinedNamesAreFoundExactly) {
    define("MSTRU", 11);
    define("mstru", 12);
    define("ABCDEFGH", 20);
    EXPECT_EQ(number("MSTRU"), 11);
    EXPECT_EQ(number("mstru"), 12);
    EXPECT_EQ(number("ABCDEFGH"), 20);
    EXPECT_EQ(number("MSTR"), 0);
    EXPECT_EQ(wa[93], 20);
    const NameField name = DMSNAM(wa.iwa(), 20, 0);
    EXPECT_EQ(name.field(), "ABCDEFGH");
    EXPECT_EQ(name.length, 8);
    EXPECT_EQ(wa.error_count(), 0);
}

// Two zero integers decode to an empty name, and they are also what an unnamed number has in the
// table. Number 12 lies below the highest number searched, 15, so the search does pass over its
// pair.
TEST_F(Names, EmptyNameNeverMatchesAnUnnamedNumber) {
    define("A", 15);
    std::int32_t status = 0;
    MCMDEF(wa.iwa(), 12, 1, 1, 0, status);  // defined without a name
    EXPECT_EQ(number(""), 0);
    EXPECT_EQ(DMSINF(wa.iwa(), "", 1, 0), -1);
}

// Both names fail while being packed, before any search. One look-up prints two messages but
// lowers the error count by one.
TEST_F(Names, BadNamesGiveMessageThenOccuredLine) {
    const struct {
        std::string_view name;
        std::string line;
    } cases[] = {
        {"ABCDEFGHI", "     Array name  ABCDEFGHI  is too long"},
        {"AB DEF", "     Illegal character encountered in array name  AB DEF"},
    };
    for (const auto& c : cases) {
        Capture out;
        const std::int32_t before = wa.error_count();
        EXPECT_EQ(number(c.name), 0);
        EXPECT_EQ(wa.error_count(), before - 1);  // message 51 does not count
        EXPECT_EQ(out.lines(), (Lines{"", "", "", kErrorHeading, c.line, kLabel0,
                                      "     Occured for array  " + std::string(c.name)}));
    }
}

// Code 1 asks for the count, 2 for the words per element, 3 for the address (0 while there is no
// storage); another code such as 9 gives 0. An unknown or impossible name gives -1, without a
// message.
TEST_F(Names, SilentQueryLeavesNoTrace) {
    define("MSTRU", 11, 7, 2);
    Capture out;
    for (std::int32_t code : {1, 2, 3, 4}) {
        EXPECT_EQ(DMSINF(wa.iwa(), "NOPE", code, 4), -1);
        EXPECT_EQ(DMSINF(wa.iwa(), "NAME TOO LONG", code, 13), -1);
    }
    EXPECT_EQ(DMSINF(wa.iwa(), "MSTRU", 1, 5), 7);
    EXPECT_EQ(DMSINF(wa.iwa(), "MSTRU", 2, 5), 2);
    EXPECT_EQ(DMSINF(wa.iwa(), "MSTRU", 3, 5), 0);
    EXPECT_EQ(DMSINF(wa.iwa(), "MSTRU", 9, 5), 0);
    EXPECT_TRUE(out.text().empty());
    EXPECT_EQ(wa.error_count(), 0);
    // The print unit has to be the same after the queries as before them.
    EXPECT_EQ(wa[4], kUnit);
}

TEST_F(Names, PointerGivesStorageOnceThenSamePointer) {
    define("MDP", 13, 3, 2);
    Capture out;
    const std::int32_t pointer = DMSPTR(wa.iwa(), "MDP", 0, 3);
    // Pointers count from 1 in units of the element: (151 - 1) / 2 + 1 = 76.
    EXPECT_EQ(pointer, 76);  // address 151, 64-bit element 76
    EXPECT_EQ(DMSINF(wa.iwa(), "MDP", 3, 3), 151);
    EXPECT_EQ(DMSPTR(wa.iwa(), "MDP", 0, 3), pointer);
    EXPECT_TRUE(out.text().empty());  // no warning the second time
}

TEST_F(Names, PointerFailures) {
    define("ODD", 14, 1, 2);
    std::int32_t status = 0;
    MCMALC(wa.iwa(), 14, 0, status);
    // Elements of two words start on odd words such as 151, so moving the address by one leaves no
    // whole element number to return.
    wa[60 + 14] += 1;  // address no longer on an element boundary
    const struct {
        std::string_view name;
        Lines lines;
    } cases[] = {
        {"NOPE",
         {"", "", "", kErrorHeading, "     Pointer requested for an undefined array (NOPE)",
          kLabel0}},
        {"ODD",
         {"", "", "", kErrorHeading, "     Inconsistent (corrupt) DMS-info for array ODD",
          kLabel0}},
    };
    for (const auto& c : cases) {
        Capture out;
        EXPECT_EQ(DMSPTR(wa.iwa(), c.name, 0, static_cast<std::int32_t>(c.name.size())), 0);
        EXPECT_EQ(out.lines(), c.lines);
    }
}

// Names may take the numbers 11 to N = 30. The cases are 0, a reserved number, one above N, and a
// name already held by another number; each costs one error and changes no definition.
TEST_F(Names, DefinitionFailures) {
    define("TAKEN", 12);
    const struct {
        std::string_view name;
        std::int32_t k;
        std::string line;
    } cases[] = {
        {"NEW", 0, "     Implicit numbering is requested, but not specified"},
        {"NEW", 5, "     Illegal array number ( =    5 ) requested"},
        {"NEW", 31, "     Illegal array number ( =   31 ) requested"},
        {"TAKEN", 13, "     The array name already exists (for array no.   12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Capture out;
        const std::int32_t before = wa.error_count();
        define(c.name, c.k);
        EXPECT_EQ(wa.error_count(), before - 1);
        EXPECT_EQ(out.lines(),
                  (Lines{"", "", "", kErrorHeading,
                         "     Array  " + std::string(c.name) + "  cannot be defined/redefined",
                         c.line, kLabel0}));
    }
    EXPECT_EQ(number("TAKEN"), 12);
    EXPECT_EQ(wa[43], 0);  // number 13 stayed undefined
}

// Once DMSPTR has given the array storage, its count is fixed: word 11 keeps 2 although 5 was
// asked for.
TEST_F(Names, RedefinitionOfArrayWithStorageIsRefused) {
    define("HAS", 11, 2, 1);
    DMSPTR(wa.iwa(), "HAS", 0, 3);
    Capture out;
    define("HAS", 11, 5, 1);
    EXPECT_EQ(wa[11], 2);
    EXPECT_EQ(wa.error_count(), -1);
    const Lines lines = out.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "     Attempt to redefine an array ( no.    11 ) for which");
    EXPECT_EQ(lines[6], "     Occured for array  HAS");
}

// Number 25 is legal but unnamed, which gives eight blanks silently; 31 is above N and gives the
// same blanks with a message.
TEST_F(Names, NameOfNumber) {
    Capture out;
    const NameField none = DMSNAM(wa.iwa(), 25, 0);
    EXPECT_EQ(none.field(), "        ");
    EXPECT_EQ(none.length, 0);
    EXPECT_TRUE(out.text().empty());
    const NameField illegal = DMSNAM(wa.iwa(), 31, 0);
    EXPECT_EQ(illegal.field(), "        ");
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", kErrorHeading,
                     "     Name requested for an illegal array number (=   31)", kLabel0}));
}

TEST_F(Names, ReleaseByNameKeepsNameAndReportsUnknown) {
    define("LOW", 11, 4, 1);
    define("HIGH", 12, 3, 1);
    DMSPTR(wa.iwa(), "LOW", 0, 3);
    DMSPTR(wa.iwa(), "HIGH", 0, 4);
    // LOW takes words 151 to 154, so HIGH starts at 155. Releasing LOW moves HIGH down to 151 with
    // its contents, so pointers taken before a release must be asked for again.
    wa[155] = 42;  // first word of HIGH
    DMSREL(wa.iwa(), "LOW", 0, 3);
    EXPECT_EQ(number("LOW"), 11);
    EXPECT_EQ(DMSINF(wa.iwa(), "LOW", 3, 3), 0);
    EXPECT_EQ(DMSPTR(wa.iwa(), "HIGH", 0, 4), 151);
    EXPECT_EQ(wa[151], 42);
    Capture out;
    DMSREL(wa.iwa(), "NOPE", 0, 4);
    EXPECT_EQ(out.lines(), (Lines{"", "", "", kErrorHeading,
                                  "     Storage allocation/release attempted for a non-",
                                  "     existing array (NOPE)", kLabel0}));
    EXPECT_EQ(wa.error_count(), -1);
}

// Tables no definition would make (read from a corrupt file or written over):
// the first of equal names answers, and a table running past the end of the
// work array is read up to that end only, the cut pair's missing word as 0.
TEST_F(Names, SearchTakesFirstOfEqualNamesAndStopsAtArrayEnd) {
    // Writes a pair straight into the table, past the checks of DMSDEF, which would refuse the
    // second TWIN. The second integer is dropped where it would fall beyond word 500.
    const auto put = [&](std::int64_t table, std::int64_t k, std::string_view name) {
        const PackedName packed = *pack_name(name);
        wa[table + 2 * k - 2] = packed.first;
        if (table + 2 * k - 1 <= 500) wa[table + 2 * k - 1] = packed.second;
    };
    put(91, 14, "TWIN");
    put(91, 12, "TWIN");
    wa[93] = 20;
    EXPECT_EQ(number("TWIN"), 12);
    // Pair 16 begins at 470 + 32 - 2 = 500, so its second word would be 501.
    wa[65] = 470;  // pair 16 now starts in word 500, the last one
    // The highest number to search moves with the table, to its third word.
    wa[472] = 30;
    put(470, 15, "WHOLE");
    put(470, 16, "CUT");
    EXPECT_EQ(number("WHOLE"), 15);
    // CUT has three characters and so a second integer of 0, which is just what the missing word
    // is read as.
    EXPECT_EQ(number("CUT"), 16);
    EXPECT_EQ(number("CUTS"), 0);
    EXPECT_EQ(DMSINF(wa.iwa(), "CUT", 1, 3), wa[16]);
    wa[472] = 15;  // the cut pair lies above the highest number searched
    EXPECT_EQ(number("CUT"), 0);
    EXPECT_TRUE(wa.guards_intact());
}

// Look-ups through an index answer as the search does: the first of equal
// names, nothing above the highest number searched, the pair the work
// array's end cuts; a table that moved or grew since is searched.
TEST_F(Names, IndexedLookupsAnswerAsTheSearchDoes) {
    const auto put = [&](std::int64_t table, std::int64_t k, std::string_view name) {
        const PackedName packed = *pack_name(name);
        wa[table + 2 * k - 2] = packed.first;
        if (table + 2 * k - 1 <= 500) wa[table + 2 * k - 1] = packed.second;
    };
    const std::string_view asked[] = {"TWIN", "ONE", "HIGH", "CUT", "WHOLE", "NONE", "", "LATE"};
    // Asks the same questions with an index or, given nullptr, by the plain search, whose answers
    // are the reference.
    const auto answers = [&](const NamesIndex* index) {
        // The index is in force while this object lives; number() and DMSINF take no argument for
        // it.
        const NamesIndex::Use use(index);
        std::vector<std::int32_t> found;
        for (const auto name : asked) found.push_back(number(name));
        found.push_back(DMSINF(wa.iwa(), "ONE", 1, 3));
        return found;
    };
    put(91, 14, "TWIN");
    put(91, 12, "TWIN");
    put(91, 13, "ONE");
    put(91, 25, "HIGH");  // above the highest number searched
    wa[93] = 20;
    // Built while the table starts at 91 and the highest number is 20. The changes to words 93 and
    // 65 below make it out of date on purpose.
    const NamesIndex index(wa.iwa());
    EXPECT_EQ(answers(&index), answers(nullptr));
    EXPECT_EQ(answers(&index)[0], 12);
    wa[93] = 30;  // grown: HIGH is searched now
    EXPECT_EQ(answers(&index), answers(nullptr));
    EXPECT_EQ(answers(&index)[2], 25);
    wa[65] = 470;  // moved to the end of the work array, pair 16 cut by it
    wa[472] = 30;
    put(470, 15, "WHOLE");
    put(470, 16, "CUT");
    const NamesIndex at_end(wa.iwa());
    EXPECT_EQ(answers(&at_end), answers(nullptr));
    EXPECT_EQ(answers(&at_end)[3], 16);
    // The first index still describes the table at 91, so its entries must not be used for the one
    // at 470.
    EXPECT_EQ(answers(&index), answers(nullptr));
    EXPECT_TRUE(wa.guards_intact());
}

// Definitions in a row through NameDefinitions answer, print and store what
// DMSDEF does one by one: taken names (also names the table held before),
// names above the highest number searched, redefinitions, refusals.
TEST(NameDefinitions, AnswerAsDmsdefDoes) {
    const struct {
        std::string_view name;
        std::int32_t k;
        std::int32_t count;
    } steps[] = {
        {"A", 11, 0}, {"B", 12, 0},        {"A", 13, 0},     {"PRE", 14, 0}, {"HIGH", 16, 0},
        {"B", 12, 3}, {"C", 17, -1},       {"AB CD", 18, 0}, {"X", 0, 0},    {"X", 31, 0},
        {"D", 19, 0}, {"ABCDEFGH", 20, 0}, {"D", 21, 0},     {"B", 22, 0},
    };
    // Both runs start from the same prepared table and build a NameDefinitions; they differ only
    // in which way the steps are defined.
    const auto run = [&](bool in_a_row) {
        SmallWorkArray wa(500);
        std::int32_t status = 0;
        DMSOPN(wa.iwa(), 500, -30, kUnit, status);
        DMSANN(wa.iwa(), 0);
        const auto put = [&](std::int64_t k, std::string_view name) {
            const PackedName packed = *pack_name(name);
            wa[91 + 2 * k - 2] = packed.first;
            wa[91 + 2 * k - 1] = packed.second;
        };
        put(15, "PRE");
        put(27, "HIGH");  // above the highest number searched
        // PRE at 15 is just within the search and HIGH at 27 is outside it. The steps go no higher
        // than 22 with a legal number, so 27 is never reached.
        wa[93] = 15;
        Capture out;
        NameDefinitions definitions(wa.iwa());
        for (const auto& s : steps) {
            const auto length = static_cast<std::int32_t>(s.name.size());
            if (in_a_row) {
                definitions.define(s.name, s.k, s.count, 1, 0, length);
            } else {
                DMSDEF(wa.iwa(), s.name, s.k, s.count, 1, 0, length);
            }
        }
        // All 500 words are compared, so the counts, the table and the error count must agree as
        // well as the printed lines.
        return std::make_pair(std::vector<std::int32_t>(&wa[1], &wa[500] + 1), out.lines());
    };
    const auto one_by_one = run(false);
    const auto in_a_row = run(true);
    EXPECT_EQ(in_a_row.first, one_by_one.first);
    EXPECT_EQ(in_a_row.second, one_by_one.second);
    // The steps meet the cases named: A and PRE are taken, HIGH is not.
    const auto printed = [&](std::string_view text) {
        return std::any_of(one_by_one.second.begin(), one_by_one.second.end(),
                           [&](const std::string& line) { return line.ends_with(text); });
    };
    // Without these checks both runs could agree while missing the cases meant. A is refused at 13
    // because 11 has it, and PRE at 14 because of the pair written in beforehand.
    EXPECT_TRUE(printed("The array name already exists (for array no.   11)"));
    EXPECT_TRUE(printed("The array name already exists (for array no.   15)"));
    EXPECT_FALSE(printed("(for array no.   27)"));
}

// DMSANN is not called here, so there is no table to write the name into. With N = 20 the control
// area is words 1 to 60, all of which are compared.
TEST(NamesWithoutTable, DefinitionIsRefusedInsteadOfOverwritingControlWords) {
    SmallWorkArray wa(200);
    std::int32_t status = 0;
    DMSOPN(wa.iwa(), 200, -20, kUnit, status);
    std::vector<std::int32_t> control(&wa[1], &wa[61]);
    DMSDEF(wa.iwa(), "X", 11, 1, 1, 0, 1);
    EXPECT_EQ(wa.error_count(), -1);
    // Index 2 of the copy is word 3, the error count, the one word allowed to change.
    control[2] = -1;
    EXPECT_EQ(std::vector<std::int32_t>(&wa[1], &wa[61]), control);
}

}  // namespace
}  // namespace qel::tev
