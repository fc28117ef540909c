// Opening a result file into the data manager: the QEL open, the data
// manager's numbering, key records copied from the file, and broken files.
#include "recall_fixture.hpp"

namespace qel::recall::testing {
namespace {

using qel::testing::Ints;
using qel::testing::ResultFileBuilder;

ResultFileBuilder small_file() {
    ResultFileBuilder b;
    b.add_array("MSTRU", "STRU", "IN", 0, Ints{1, 2, 3});
    b.add_array("TNPRES", "POST", "DP", 1, qel::testing::Doubles{0.5});
    b.add_array("RD", "REST", "IN", 1, Ints{7, 8});
    b.add_working("LMS", 4);
    b.add_name("RKSIG");
    b.add_blank();
    return b;
}

// The data manager's key record of `name` (10 words).
std::vector<std::int32_t> dm_key(qel::tev::WorkArray iwa, std::string_view name) {
    std::int32_t status = 0;
    std::int32_t number = 0;
    qel::tev::ARNUMB(iwa, name, number, 0, status);
    const std::int32_t keys = qel::tev::ARGTIP(iwa, qel::tev::kKeyqel, 0, status);
    const auto words = iwa.ints(keys + 10 * (number - 1), 10);
    return {words.begin(), words.end()};
}

TEST_F(RecallFixture, OpenerReportsBlankAndMissingFileNames) {
    int status = 0;
    qel::recall::INIQEL("OLD", std::string(260, ' '), 1, kQelUnit, kPrintUnit, kPrintUnit, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(messages(), "*** ERROR IN INIQEL ***\nNo File name Specified\n");

    qel::platform::unit_open_scratch(kPrintUnit);
    status = 0;
    const std::string missing = (dir_ / "none.qel").string();
    qel::recall::INIQEL("OLD", qel::text::padded(missing, 260), 1, kQelUnit, kPrintUnit, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(messages(), "*** ERROR IN INIQEL ***\nError Opening qel_file   : " + missing + "\n");
}

TEST_F(RecallFixture, DataManagerKnowsEveryListedArrayWithTheFilesKeyRecord) {
    for (const bool front : {false, true}) {
        SCOPED_TRACE(front ? "book-keeping at 11-13" : "book-keeping at the end");
        ResultFileBuilder b = small_file();
        if (front) b.book_at_front();
        ASSERT_EQ(open(b, front), 0) << messages();
        const int n = b.table_size() - 3;
        // List names are numbers 11 ... n, the book-keeping arrays n+1 ... n+3.
        for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{
                 {"NUMQEL", n + 1}, {"KEYQEL", n + 2}, {"IARRNM", n + 3}}) {
            EXPECT_EQ(qel::tev::DMSNUM(iwa_, name, 0, 6), number) << name;
        }
        const std::int32_t numqel = pointer(qel::tev::kNumqel);
        const auto [a, bb, c] = b.series();
        const auto counters = iwa_.ints(numqel, 10);
        EXPECT_EQ(std::vector<std::int32_t>(counters.begin(), counters.end()),
                  (std::vector<std::int32_t>{3, 0, 0, a, bb, c, 10, n + 3, 8, 100}));
        // Key records as on the file (type, size, count, group, indices, narrow).
        const std::vector<std::int32_t> mstru = dm_key(iwa_, "MSTRU");
        EXPECT_EQ(std::vector<std::int32_t>(mstru.begin(), mstru.begin() + 8),
                  (std::vector<std::int32_t>{1, 1, 3, 1, 4, 0, 0, 0}));
        const std::vector<std::int32_t> rd = dm_key(iwa_, "RD");
        EXPECT_EQ(std::vector<std::int32_t>(rd.begin(), rd.begin() + 8),
                  (std::vector<std::int32_t>{1, 1, 2, 2, 4, 1, 1, 0}));
        // A name without a key record on the file keeps an empty one; the
        // scratch array's record is cleared when it is released.
        EXPECT_EQ(dm_key(iwa_, "RKSIG"), std::vector<std::int32_t>(10, 0));
        EXPECT_EQ(dm_key(iwa_, "MSCRA"), std::vector<std::int32_t>(10, 0));
        EXPECT_EQ(address("MSCRA"), 0);
        // Known but not yet booked.
        EXPECT_EQ(qel::tev::DMSINF(iwa_, "MSTRU", 1, 5), 0);
        EXPECT_EQ(qel::tev::DMSINF(iwa_, "MSTRU", 2, 5), 10);
        EXPECT_EQ(messages(), "");
    }
}

TEST_F(RecallFixture, FileArrayMissingFromTheListIsUnknown) {
    ResultFileBuilder b = small_file();
    b.write(path());
    int status = 0;
    qel::recall::INIQEL("OLD", path(), 1, kQelUnit, kPrintUnit, kPrintUnit, status);
    // The caller's list leaves out RD and adds a name the file does not list.
    std::string list = booking_list(b, false);
    const auto names = b.table_names();
    for (std::size_t k = 11; k <= list.size() / 8; ++k) {
        const auto slot = std::span<char>(list).subspan((k - 1) * 8, 8);
        if (names[k - 1] == "RD") qel::text::put(slot, "EXTRA");
    }
    qel::recall::INIDMS(iwa_, kWords, list, static_cast<int>(list.size() / 8), 8, kQelUnit,
                        kPrintUnit, status);
    ASSERT_EQ(status, 0) << messages();
    EXPECT_EQ(qel::tev::DMSNUM(iwa_, "RD", 0, 2), 0);
    EXPECT_EQ(dm_key(iwa_, "EXTRA"), std::vector<std::int32_t>(10, 0));
}

struct BrokenCase {
    const char* what;
    void (*spoil)(ResultFileBuilder&);
    const char* expected_messages;  // tail of the print unit, outermost last
};

// Each broken book-keeping ends the opening with status -1 and the reports of
// every operation that passes the failure up, never with a crash.
TEST_F(RecallFixture, BrokenBookKeepingFailsTheOpeningWithItsReports) {
    const std::vector<BrokenCase> cases = {
        {"base of record 101 is not 100", [](ResultFileBuilder& b) { b.set_numqel(10, 99); },
         "*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"key record length 0", [](ResultFileBuilder& b) { b.set_numqel(7, 0); },
         "*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"key records longer than the data manager's",
         [](ResultFileBuilder& b) { b.set_numqel(7, 11); },
         "*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"negative record count", [](ResultFileBuilder& b) { b.set_numqel(8, -4); },
         "*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"record count whose scratch size overflows",
         [](ResultFileBuilder& b) { b.set_numqel(8, 400'000'000); },
         "*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"more records than the file holds", [](ResultFileBuilder& b) { b.set_numqel(8, 40); },
         "*** ERROR IN GTAQEL ***\n*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"key records cut short", [](ResultFileBuilder& b) { b.truncate_book_record(102, 25); },
         "*** ERROR IN GTAQEL ***\n*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"no record 101", [](ResultFileBuilder& b) { b.omit(101); },
         "*** ERROR IN GTAQEL ***\n*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"no record 103", [](ResultFileBuilder& b) { b.omit(103); },
         "*** ERROR IN GTAQEL ***\n*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
        {"no scratch array in the list", [](ResultFileBuilder& b) { b.without_scratch(); },
         "*** ERROR IN ARBOOK ***\n*** ERROR IN ARINI1 ***\n*** ERROR IN INIDMS ***\n"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        qel::platform::unit_open_scratch(kPrintUnit);
        ResultFileBuilder b = small_file();
        c.spoil(b);
        EXPECT_EQ(open(b), -1);
        const std::string out = messages();
        const std::string tail = c.expected_messages;
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    }
}

// A packed name on the file that does not decode matches no list name: the
// array keeps an empty key record and is simply not recalled.
TEST_F(RecallFixture, UndecodableFileNameLeavesTheArrayWithoutKeyRecord) {
    ResultFileBuilder b = small_file();
    b.set_name_words(b.table_entry("MSTRU"), 2000000, 0);
    ASSERT_EQ(open(b), 0) << messages();
    EXPECT_EQ(dm_key(iwa_, "MSTRU"), std::vector<std::int32_t>(10, 0));
    int status = 0;
    qel::recall::ARRECL(iwa_, qel::recall::kRecallStructure, 1, kQelUnit, kPrintUnit, status);
    EXPECT_EQ(status, 0) << messages();
    EXPECT_EQ(address("MSTRU"), 0);
}

TEST_F(RecallFixture, TooShortListCannotOpenTheDataManager) {
    const ResultFileBuilder b = small_file();
    b.write(path());
    int status = 0;
    qel::recall::INIQEL("OLD", path(), 1, kQelUnit, kPrintUnit, kPrintUnit, status);
    qel::recall::INIDMS(iwa_, kWords, std::string(7 * 8, ' '), 7, 8, kQelUnit, kPrintUnit, status);
    EXPECT_EQ(status, -1);
    const std::string out = messages();
    EXPECT_NE(out.find("ILLEGAL PARAMETER(S) : NWIWA, NLA  ="), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 24), "*** ERROR IN INIDMS ***\n");
}

}  // namespace
}  // namespace qel::recall::testing
