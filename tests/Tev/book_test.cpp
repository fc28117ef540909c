/*
 * Checks how named arrays are booked in one integer work array, looked up, released and given
 * their numbers on a file. The Book fixture opens the work array with DMSOPN and then sets up its
 * tables with ARINIT, an order the calls need; the tests go on to ARBOOK, ARFREE, ARPOIN, ARGTIP
 * and ARKEYS. Results are judged by the returned pointers, by words read straight from the tables
 * and by the captured message lines. A failing call lowers the status handed to it, so the checks
 * on refusals begin with a status of 0.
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

// Word positions, counted from 1, for 20 list entries plus 3 tables of the manager itself. The key
// table takes 23 records of 10 words, words 117 to 346; the counters take 20 words, 347 to 366;
// the packed names take 2 words for each of 23 arrays, 367 to 412. Booked storage therefore starts
// at word 413. A change of kN means working out all of these again.
constexpr std::int32_t kN = 20;
constexpr std::int32_t kNumqelPointer = 347;
constexpr std::int32_t kKeyqelPointer = 117;
constexpr std::int32_t kIarrnmPointer = 367;
constexpr std::int32_t kFirstBookedWord = 413;

// Names list entries 1 .. 20 of 8 characters; 11 .. 20 named, 15 blank.
std::string names_list() {
    // With the ten blank entries put in front, MSTRU becomes entry 11 and MDBL entry 20. The empty
    // string holds the place of entry 15, so that MCTRL is 16.
    const char* names[] = {"MSTRU", "MSCRA", "MPOST", "MREST", "",
                           "MCTRL", "MGLOB", "MSPO",  "MEXCL", "MDBL"};
    std::string list(10 * 8, ' ');
    for (const char* name : names) list += text::padded(name, 8);
    return list;
}

// The data manager of a file with 20 + 3 arrays, after ARINIT.
class Book : public ::testing::Test {
  protected:
    // nwiwa is the length told to DMSOPN, while iwa() decides which memory stands behind it. wa is
    // fixed at 2000 words, so a greater length needs an override of iwa().
    explicit Book(std::int32_t nwiwa = 2000) : nwiwa_(nwiwa) {}
    void SetUp() override {
        std::int32_t status = 0;
        // The count of array numbers goes in negated: 20 for the list and 3 that ARINIT takes for
        // its own tables. SetUp runs after construction, so iwa() already reaches the override of
        // a derived class.
        DMSOPN(iwa(), nwiwa_, -(kN + 3), kUnit, status);
        ARINIT(iwa(), names_list(), 8, kN, kUnit, status);
        ASSERT_EQ(status, 0);
        // Word 47 holds the position of the first free word; later tests read it to see whether a
        // booking reserved storage.
        ASSERT_EQ(iwa()[2 * (kN + 3) + 1], kFirstBookedWord);
    }
    virtual WorkArray iwa() const { return wa.iwa(); }
    std::int32_t numqel(std::int64_t i) const { return iwa()[kNumqelPointer + i - 1]; }
    // Field j of the key record of array k, both counted from 1: key(12, 6) is word 117 + 110 + 5
    // = 232. It is a reference so that tests can plant values in a record.
    std::int32_t& key(std::int64_t k, std::int64_t j) const {
        return iwa()[kKeyqelPointer + (k - 1) * 10 + j - 1];
    }
    // The ten fields in order: type code, words per element, element count, group code, three
    // numbering indices, a flag set for RE, a ninth that is 0 in the records compared here, and
    // the pointer to the storage.
    std::vector<std::int32_t> record(std::int64_t k) const {
        return std::vector<std::int32_t>(&key(k, 1), &key(k, 1) + 10);
    }
    std::int32_t book(std::string_view name, std::int32_t count, std::string_view group,
                      std::string_view type, std::int32_t& status) {
        std::int32_t pointer = -99;
        ARBOOK(iwa(), name, pointer, count, group, type, kUnit, status);
        return pointer;
    }
    // Fills counters 4 to 6, the lengths of the number series from which ARKEYS works out numbers
    // on the file. The counters that booking advances are 1 to 3 and stay as they are.
    void set_series(std::int32_t a, std::int32_t b, std::int32_t c) const {
        iwa()[kNumqelPointer + 3] = a;
        iwa()[kNumqelPointer + 4] = b;
        iwa()[kNumqelPointer + 5] = c;
    }

    std::int32_t nwiwa_;
    SmallWorkArray wa{2000};
};

// Counter 1 starts at 3 because the manager's own tables already hold structure indices 1 to 3.
// Counter 7 is the length of a key record, 8 the number of arrays, 9 the name length, and 10 the
// base of 100 that numbers on the file count from.
TEST_F(Book, InitSetsUpCountersKeyRecordsAndNames) {
    EXPECT_EQ(std::vector<std::int32_t>(&iwa()[kNumqelPointer], &iwa()[kNumqelPointer] + 20),
              (std::vector<std::int32_t>{3, 0, 0, 0, 0, 0, 10, 23, 8, 100,
                                         0, 0, 0, 0, 0, 0, 0,  0,  0, 0}));
    EXPECT_EQ(record(21), (std::vector<std::int32_t>{1, 1, 20, 51, 1, 0, 0, 0, 0, kNumqelPointer}));
    EXPECT_EQ(record(22),
              (std::vector<std::int32_t>{1, 1, 230, 51, 2, 0, 0, 0, 0, kKeyqelPointer}));
    EXPECT_EQ(record(23), (std::vector<std::int32_t>{1, 1, 46, 51, 3, 0, 0, 0, 0, kIarrnmPointer}));
    const struct {
        std::string_view name;
        std::int32_t number;
    } numbers[] = {{"MSTRU", 11}, {"MDBL", 20}, {"NUMQEL", 21}, {"KEYQEL", 22}, {"IARRNM", 23}};
    for (const auto& n : numbers) {
        std::int32_t status = 0;
        std::int32_t number = -1;
        ARNUMB(iwa(), n.name, number, kUnit, status);
        EXPECT_EQ(number, n.number) << n.name;
        // A packed name takes two words, so the name of array 11 stands at offsets 20 and 21 of
        // the table.
        const PackedName packed{iwa()[kIarrnmPointer + 2 * n.number - 2],
                                iwa()[kIarrnmPointer + 2 * n.number - 1]};
        EXPECT_EQ(packed, *pack_name(n.name)) << n.name;
    }
    // The blank entry has no name and stays undefined; list names are markers.
    EXPECT_EQ(iwa()[kIarrnmPointer + 28], 0);
    EXPECT_EQ(iwa()[kN + 3 + 15], 0);
    EXPECT_EQ(DMSINF(iwa(), "MSTRU", 1, 5), 0);
    // The value 10 marks a name that is known but has no storage yet. Tests of refused bookings
    // read it again to prove that the array is still unbooked.
    EXPECT_EQ(DMSINF(iwa(), "MSTRU", 2, 5), 10);
    EXPECT_EQ(iwa()[3], 0);
}

TEST_F(Book, BookingAMarkerMakesStorageAndKeyRecord) {
    std::int32_t status = 0;
    // MSTRU takes words 413 to 422. The pointer of a DP array counts in doubles, not words: 212
    // stands for word 2 x 212 - 1 = 423, and 215 for word 429.
    EXPECT_EQ(book("MSTRU   ", 10, "STRU", "IN", status), kFirstBookedWord);
    EXPECT_EQ(book("MPOST", 3, "POST", "DP", status), 212);  // words 423 .. 428
    EXPECT_EQ(book("MDBL", 1, "GLOB", "RE", status), 215);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record(11), (std::vector<std::int32_t>{1, 1, 10, 1, 4, 0, 0, 0, 0, 413}));
    // MPOST takes result index 1 from counter 2 and notes structure index 4, the last one given
    // out. MDBL then moves counter 1 to 5 and notes result index 1. RE is stored like DP, as type
    // 3 with two words per element, and is told apart by field 8.
    EXPECT_EQ(record(13), (std::vector<std::int32_t>{3, 2, 3, 3, 4, 1, 0, 0, 0, 212}));
    EXPECT_EQ(record(20), (std::vector<std::int32_t>{3, 2, 1, 13, 5, 1, 0, 1, 0, 215}));
    EXPECT_EQ(numqel(1), 5);
    EXPECT_EQ(numqel(2), 1);
    EXPECT_EQ(numqel(3), 0);
}

// The same name, length and type give the existing pointer back without a message and without
// taking words. Another length or type is refused, and the key record keeps its count of 10.
TEST_F(Book, BookingAgainReusesOrRefuses) {
    std::int32_t status = 0;
    const std::int32_t pointer = book("MSTRU", 10, "STRU", "IN", status);
    const std::int32_t first_free = iwa()[2 * (kN + 3) + 1];
    Capture out;
    EXPECT_EQ(book("MSTRU", 10, "STRU", "IN", status), pointer);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.text().empty());
    EXPECT_EQ(iwa()[2 * (kN + 3) + 1], first_free);

    const struct {
        std::int32_t count;
        std::string_view type;
        std::string line;
    } refusals[] = {
        {11, "IN", "Re-allocatng with new lengthfor array: MSTRU"},
        {10, "DP", "Re-allocatng with new data-type for array: MSTRU"},
    };
    for (const auto& r : refusals) {
        Capture refused;
        std::int32_t own = 0;
        book("MSTRU", r.count, "STRU", r.type, own);
        EXPECT_EQ(own, -1);
        EXPECT_EQ(refused.lines(), (Lines{"*** ERROR IN ARBOOK ***", r.line}));
    }
    EXPECT_EQ(record(11)[2], 10);
}

// ARBOOK does not stop at the first failure: defining the array fails, then asking for its pointer
// fails, and ARBOOK adds its own line. The status still ends at -1, not lower.
TEST_F(Book, BookingUnknownNameReportsEachLayer) {
    Capture out;
    std::int32_t status = 0;
    book("NOPE", 4, "STRU", "IN", status);
    EXPECT_EQ(status, -1);
    const std::string heading = " *** ERROR return from a  T E V  library routine";
    const std::string label = "     Detected by a DMS-routine called with label     0";
    EXPECT_EQ(out.lines(),
              (Lines{"", "", "", heading, "     Array  NOPE  cannot be defined/redefined",
                     "     Implicit numbering is requested, but not specified", label, "", "", "",
                     heading, "     Pointer requested for an undefined array (NOPE)", label,
                     "*** ERROR IN ARBOOK ***"}));
}

// The type word decides how many words an element takes, so a bad one has to fail with nothing
// reserved: the first free word is still 413.
TEST_F(Book, UnknownTypeWordReservesNothing) {
    Capture out;
    std::int32_t status = 0;
    book("MSTRU", 4, "STRU", "XX", status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out.lines(), (Lines{"", "  *** ERROR IN ARINFO ***", "      UNKNOWN ARRAY-TYPE:XX",
                                  "      LEAVING ARINFO", "", "", "", "*** ERROR IN ARBOOK ***"}));
    EXPECT_EQ(iwa()[2 * (kN + 3) + 1], kFirstBookedWord);
    EXPECT_EQ(DMSINF(iwa(), "MSTRU", 2, 5), 10);  // still the marker
}

TEST_F(Book, UnknownGroupWordIsRejectedByKeyRecordWriter) {
    Capture out;
    std::int32_t status = 0;
    book("MSTRU", 4, "ABCD", "IN", status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out.lines(), (Lines{"", "  *** ERROR IN ARINFO ***", "      UNKNOWN STORE-INFO:ABCD",
                                  "      LEAVING ARINFO", "", "", "", "*** ERROR IN ARBOOK ***"}));
    // A type code in field 1 would make the array look described although its group word was
    // refused, so the field must still be 0.
    EXPECT_EQ(record(11)[0], 0);
}

TEST_F(Book, FileKeyRecordKeepsItsNumberingOnBooking) {
    // A key record copied from the file: type 2, 5 elements, POST, indices 7, 2, 0.
    const std::int32_t from_file[10] = {2, 1, 5, 3, 7, 2, 0, 0, 0, 0};
    std::copy(std::begin(from_file), std::end(from_file), &key(13, 1));
    std::int32_t status = 0;
    // Six elements replace the five from the file without a refusal, since the length is held
    // fixed only once storage exists. Indices 7 and 2 stay as the file gave them, because fresh
    // ones would lead to another number on the file.
    const std::int32_t pointer = book("MPOST", 6, "POST", "SP", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record(13), (std::vector<std::int32_t>{2, 1, 6, 3, 7, 2, 0, 0, 0, pointer}));
    EXPECT_EQ(numqel(2), 0);  // no counter advanced
}

// The greatest 32-bit count at two words each is 4,294,967,294 words, more than a signed 32-bit
// integer holds, so the need has to be worked out in a wider type to be refused and printed
// correctly. The 1588 words available are 2000 - 413 + 1, from the first free word to the end.
TEST_F(Book, BadCountsFromFileEndInMessages) {
    const struct {
        std::int32_t count;
        std::string_view type;
        Lines tail;
    } cases[] = {
        {-5,
         "IN",
         {"     Negative dimension specified for array number    14",
          "     Occured for array  MREST", "*** ERROR IN ARBOOK ***"}},
        {std::numeric_limits<std::int32_t>::max(),
         "DP",
         {"*** ERROR IN ARBOOK ***", "Insufficient space for array MREST",
          "4294967294 words needed,       1588 words available"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Capture out;
        std::int32_t status = 0;
        book("MREST", c.count, "REST", c.type, status);
        EXPECT_EQ(status, -1);
        const Lines lines = out.lines();
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
        EXPECT_EQ(iwa()[2 * (kN + 3) + 1], kFirstBookedWord);  // nothing reserved
        EXPECT_EQ(DMSINF(iwa(), "MREST", 2, 5), 10);           // still the marker
        // Looks for writes outside the work array, which a length that wrapped round could cause.
        EXPECT_TRUE(wa.guards_intact());
    }
}

// Lazily committed, so 15 million free words cost nothing.
class LargeBook : public Book {
  protected:
    // 412 words for the manager's tables plus the 15,000,000 free ones that the message prints.
    // The same length goes to the base class for DMSOPN, while iwa() hands out block in place of
    // the 2000 words of wa.
    LargeBook() : Book(kFirstBookedWord + 15000000 - 1) {}
    WorkArray iwa() const override { return block.view(); }
    WorkBlock block{kFirstBookedWord + 15000000 - 1};
};

// 10,000,000 doubles need 20,000,000 words and are refused; 7,499,999 need 14,999,998 and fit.
// Pointer 207 is word 413 counted in doubles. The status is still -1 from the refusal when the
// second booking starts, so only its pointer is checked.
TEST_F(LargeBook, InsufficientSpaceShowsNeededAndAvailable) {
    ASSERT_EQ(MCMFRE(iwa()), 15000000);
    Capture out;
    std::int32_t status = 0;
    book("MSPO", 10000000, "S+PO", "DP", status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out.lines(), (Lines{"*** ERROR IN ARBOOK ***", "Insufficient space for array MSPO",
                                  "  20000000 words needed,   15000000 words available"}));
    EXPECT_EQ(book("MSPO", 7499999, "S+PO", "DP", status), 207);  // fits
}

// With DMSOPN but no ARINIT there is no table of names to search, and ARBOOK has to say so in its
// message, naming the array it was asked for.
TEST(BookWithoutNamesTable, ReportsNameOptionMissing) {
    SmallWorkArray wa(500);
    std::int32_t status = 0;
    DMSOPN(wa.iwa(), 500, -23, kUnit, status);
    Capture out;
    std::int32_t pointer = 0;
    ARBOOK(wa.iwa(), "MSTRU   ", pointer, 1, "STRU", "IN", kUnit, status);
    EXPECT_EQ(status, -1);
    const Lines lines = out.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
              (Lines{"*** ERROR IN ARBOOK ***", "DMS not prepared for Name Option  ",
                     "Occured during booking of: MSTRU"}));
}

// MSTRU was never booked and MCTRL was booked and released: neither has storage, but the messages
// differ. On failure ARPOIN leaves the caller's pointer as it was while ARGTIP returns 0, so a
// caller must look at the status before using either.
TEST_F(Book, PointerOfMarkerReleasedAndUnknownArrays) {
    std::int32_t status = 0;
    book("MCTRL", 2, "CTRL", "IN", status);
    std::int32_t free_status = 0;
    ARFREE(iwa(), "MCTRL", "NOCLEAN", kUnit, free_status);
    ASSERT_EQ(free_status, 0);
    const struct {
        std::string_view name;
        std::string line;
    } cases[] = {{"MSTRU   ", "  *** Array not allocated : MSTRU   "},
                 {"MCTRL   ", "  *** Array is released   : MCTRL   "}};
    for (const auto& c : cases) {
        for (const std::string routine : {"ARPOIN", "ARGTIP"}) {
            SCOPED_TRACE(routine + std::string(c.name));
            Capture out;
            std::int32_t own = 0;
            std::int32_t pointer = -7;
            if (routine == "ARPOIN") {
                ARPOIN(iwa(), c.name, pointer, kUnit, own);
                EXPECT_EQ(pointer, -7);
            } else {
                EXPECT_EQ(ARGTIP(iwa(), c.name, kUnit, own), 0);
            }
            EXPECT_EQ(own, -1);
            EXPECT_EQ(out.lines(),
                      (Lines{"", "  *** ERROR IN " + routine + " ***", "", c.line, "", ""}));
        }
    }
    Capture quiet;
    std::int32_t own = 0;
    EXPECT_EQ(ARGTIP(iwa(), "MSTRU", 5, own), 0);  // ARGTIP prints only above unit 5
    EXPECT_EQ(own, -1);
}

// The last two pointers are right, yet the status falls from -1 to -2 to -3, because the failure
// came in with it. A caller has to reset the status after a failed lookup, or good ones are
// reported as errors.
TEST_F(Book, AfterOneFailedLookupValidPointersStillCountAsFailures) {
    Capture out;
    std::int32_t status = 0;
    std::int32_t pointer = 0;
    ARPOIN(iwa(), "NOPE", pointer, kUnit, status);
    EXPECT_EQ(status, -1);
    ARPOIN(iwa(), "NUMQEL", pointer, kUnit, status);
    EXPECT_EQ(pointer, kNumqelPointer);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(ARGTIP(iwa(), "KEYQEL", kUnit, status), kKeyqelPointer);
    EXPECT_EQ(status, -3);
    const Lines lines = out.lines();
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"", "  *** ERROR IN ARGTIP ***"}));
}

// A SKIP array is working storage, and its release wipes all ten fields of its key record. A data
// array keeps its record, so booking it again gives structure index 4 back and counter 1 stays at
// 4 instead of moving to 5.
TEST_F(Book, FreeingWorkingAndDataArrays) {
    std::int32_t status = 0;
    book("MSTRU", 4, "STRU", "IN", status);
    const std::int32_t scratch = book("MSCRA", 6, "SKIP", "IN", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(record(12)[9], scratch);
    ARFREE(iwa(), "MSCRA", "NOCLEAN", kUnit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record(12), std::vector<std::int32_t>(10, 0));
    EXPECT_EQ(DMSINF(iwa(), "MSCRA", 3, 5), 0);
    // A data array keeps its key record and can be booked again.
    ARFREE(iwa(), "MSTRU", "NOCLEAN", kUnit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record(11)[4], 4);
    EXPECT_EQ(book("MSTRU", 4, "STRU", "IN", status), kFirstBookedWord);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record(11)[4], 4);  // the same structure index
    EXPECT_EQ(numqel(1), 4);
}

TEST_F(Book, FreeRefusals) {
    std::int32_t status = 0;
    book("MSCRA", 6, "SKIP", "IN", status);
    // Field 6 is the result index. It is set in both cases, so the message for KEEP also shows
    // that the release word is tested before the key record.
    key(12, 6) = 3;  // a working array that claims a result index
    const struct {
        std::string_view release;
        std::string line;
    } cases[] = {{"KEEP", "      Illegal release message for array :MSCRA"},
                 {"NOCLEAN", "      Illegal qel - number for array :MSCRA"}};
    for (const auto& c : cases) {
        Capture out;
        std::int32_t own = 0;
        ARFREE(iwa(), "MSCRA", c.release, kUnit, own);
        EXPECT_EQ(own, -1);
        EXPECT_EQ(out.lines(), (Lines{"", "  *** ERROR IN ARFREE ***", c.line, ""}));
        EXPECT_GT(DMSINF(iwa(), "MSCRA", 3, 5), 0);  // storage kept
        Capture quiet;
        // The same refusal with unit 5 writes nothing.
        ARFREE(iwa(), "MSCRA", c.release, 5, own);
        EXPECT_TRUE(quiet.text().empty());
    }
}

TEST_F(Book, CleanReleaseZeroesTheStorage) {
    std::int32_t status = 0;
    const std::int32_t pointer = book("MGLOB", 3, "GLOB", "IN", status);
    // Filled with 9 first, since fresh storage could hold zeros already and the check would prove
    // nothing. The words can still be read through the old pointer after the release, because the
    // work array itself stays.
    for (int i = 0; i < 3; ++i) iwa()[pointer + i] = 9;
    ARFREE(iwa(), "MGLOB", "CLEAN", kUnit, status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(iwa()[pointer + i], 0);
}

// The series stands for 5 structure arrays, then 2 result and 3 restart arrays for each load step,
// counted from 100. Result 2 of step 2 is 100 + 5 + (2 - 1) x (2 + 3) + 2 = 112. Restart 1 of step
// 2 comes after that step's 2 results: 100 + 5 + 5 + 2 + 1 = 113.
TEST(QelNumber, EveryGroupAndLoadStep) {
    const QelSeries series{5, 2, 3, 100};
    // Groups 1, 11, 13, 50 and 51 go by the structure index alone, whatever step is given here.
    // Groups 4 and 5 do so at step 0, giving 104, and follow the load steps from 1 on. Groups 2
    // and 3 have no number below step 1, and codes 0 and 7 have none at all; 0 means no number.
    const struct {
        std::int32_t group, i1, i2, i3, step, expected;
    } cases[] = {
        {3, 0, 2, 0, 1, 107},  {3, 0, 2, 0, 2, 112},  {3, 0, 2, 0, 0, 0},    {2, 0, 0, 1, 1, 108},
        {2, 0, 0, 1, 2, 113},  {2, 0, 0, 1, -1, 0},   {5, 4, 1, 0, 1, 106},  {5, 4, 1, 0, 0, 104},
        {4, 4, 0, 2, 1, 109},  {4, 4, 0, 2, 3, 119},  {4, 4, 0, 2, 0, 104},  {1, 3, 0, 0, -5, 103},
        {1, 3, 0, 0, 0, 103},  {1, 3, 0, 0, 1, 103},  {1, 3, 0, 0, 9, 103},  {11, 2, 0, 0, 4, 102},
        {13, 5, 0, 0, 0, 105}, {50, 1, 0, 0, 2, 101}, {51, 2, 0, 0, 1, 102}, {0, 1, 1, 1, 1, 0},
        {0, 1, 1, 1, 0, 0},    {7, 1, 1, 1, 1, 0},    {7, 1, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qel_number(series, c.group, c.i1, c.i2, c.i3, c.step), c.expected)
            << "group " << c.group << " step " << c.step;
    }
    // A series without arrays gives 0, although 100 + 3 would look like a usable number.
    EXPECT_EQ(qel_number({0, 0, 0, 100}, 1, 3, 0, 0, 1), 0);
    // Counts from a corrupt file must not overflow into a number.
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(qel_number({5, big, big, 100}, 3, 0, 1, 0, big), 0);
    // Structure index -200 would lead to 100 - 200 = -100, which must come out as 0 too.
    EXPECT_EQ(qel_number({-50, 0, 60, 100}, 1, -200, 0, 0, 1), 0);
}

// MPOST is 100 + 5 + 1 = 106 at step 1 and, with 2 + 3 arrays per step, 111 at step 2. MSTRU keeps
// 104 at both steps, since structure arrays are not repeated per step.
TEST_F(Book, KeysGiveRecordFieldsAndQelNumbers) {
    set_series(5, 2, 3);
    std::int32_t status = 0;
    book("MSTRU", 4, "STRU", "IN", status);  // structure index 4
    book("MPOST", 2, "POST", "SP", status);  // result index 1
    book("MREST", 1, "REST", "RE", status);  // restart index 1
    ASSERT_EQ(status, 0);
    const struct {
        std::string_view name;
        std::int32_t step, qel;
        std::string_view group, type;
        std::int32_t narrow;
    } cases[] = {
        {"MSTRU", 1, 104, "STRU", "IN", 0}, {"MSTRU", 2, 104, "STRU", "IN", 0},
        {"MPOST", 1, 106, "POST", "SP", 0}, {"MPOST", 2, 111, "POST", "SP", 0},
        {"MREST", 2, 113, "REST", "RE", 1}, {"KEYQEL", 1, 102, "-AR-", "IN", 0},
        {"MSCRA", 1, 0, "SKIP", "??", 0},  // known, not booked: empty key record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.step));
        std::int32_t qel = -1;
        KeyRecord keys;
        ARKEYS(iwa(), c.name, c.step, qel, keys, kUnit, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(qel, c.qel);
        EXPECT_EQ(keys.group_word, c.group);
        EXPECT_EQ(keys.type_word, c.type);
        EXPECT_EQ(keys.narrow, c.narrow);
    }
}

TEST_F(Book, KeysOfUnknownOrCorruptArrays) {
    set_series(5, 2, 3);
    Capture out;
    std::int32_t status = 0;
    // The 77 shows that a failed lookup overwrites the number with 0, unlike ARPOIN, which leaves
    // its pointer alone.
    std::int32_t qel = 77;
    KeyRecord keys;
    ARKEYS(iwa(), "NOPE", 1, qel, keys, kUnit, status);
    EXPECT_EQ(qel, 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out.lines(), (Lines{"", "  *** ERROR IN ARKEYS ***"}));

    // Codes nobody wrote and a record length of 0 give neutral answers.
    std::int32_t own = 0;
    key(16, 1) = 9;
    key(16, 4) = 99;
    ARKEYS(iwa(), "MCTRL", 1, qel, keys, kUnit, own);
    EXPECT_EQ(keys.type_word, "??");
    EXPECT_EQ(keys.group_word, "????");
    EXPECT_EQ(qel, 0);
    // Counter 7 is the length of a key record. With 0 there no record can be located, so the type
    // code comes back as 0 and not as the 9 still standing in field 1.
    iwa()[kNumqelPointer + 6] = 0;
    ARKEYS(iwa(), "MCTRL", 1, qel, keys, kUnit, own);
    EXPECT_EQ(keys.type_code, 0);
    EXPECT_EQ(own, 0);
}

// ARINIT needs 20 + 3 array numbers, so -22 is one short. The last list ends after entry 11, whose
// inner blank makes the name illegal. Just the closing lines are compared, which leaves open what
// is printed ahead of them.
TEST(Arinit, Failures) {
    const struct {
        const char* what;
        std::int32_t nla, name_length;
        std::string list;
        Lines tail;  // last lines written
    } cases[] = {
        {"too few numbers",
         -22,
         8,
         names_list(),
         {"", "  *** ERROR IN ARINIT ***", "", "      DMS initiated with too few array_numbers ",
          "      Required :       23", "      Available:       22", ""}},
        {"name length above 8", -23, 9, names_list(), {"*** ERROR IN ARINIT ***"}},
        {"illegal name in list",
         -23,
         8,
         std::string(80, ' ') + "MS TRU  ",
         {"     Occured for array  MS TRU", "*** ERROR IN ARINIT ***"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallWorkArray wa(2000);
        std::int32_t status = 0;
        DMSOPN(wa.iwa(), 2000, c.nla, kUnit, status);
        Capture out;
        ARINIT(wa.iwa(), c.list, c.name_length, kN, kUnit, status);
        EXPECT_EQ(status, -1);
        const Lines lines = out.lines();
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
    }
}

// SetUp has already run ARINIT once. A second run without a new DMSOPN is refused by DMSANN, whose
// message comes ahead of ARINIT's own closing line.
TEST_F(Book, SecondInitWithoutOpeningFails) {
    Capture out;
    std::int32_t status = 0;
    ARINIT(iwa(), names_list(), 8, kN, kUnit, status);
    EXPECT_EQ(status, -1);
    const Lines lines = out.lines();
    EXPECT_EQ(lines.at(4), "     Subroutine DMSANN is called out of order");
    EXPECT_EQ(lines.back(), "*** ERROR IN ARINIT ***");
}

}  // namespace
}  // namespace qel::tev
