// Listing routines on files written for the test: array description, reads
// straight into the caller's buffer, the directory listing and its error report.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "fixed_text.hpp"
#include "qel_writer.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "record_file.hpp"
#include "units.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel;

constexpr int kUnit = 11;
constexpr int kOut = 12;

// Every test gets an empty directory and a scratch unit kOut that collects the printed lines. The
// input file is not opened by SetUp: a test calls open() with the file it wants, and lines()
// afterwards to see what was printed.
class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name gives each test its own directory, also when tests run in
        // parallel processes.
        dir_ = fs::temp_directory_path() /
               ("qellist_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        qellib::QELINI(0);
        platform::unit_open_scratch(kOut);
    }
    void TearDown() override {
        int ierr = 0;
        qellib::QELCLS(kUnit, ierr);
        platform::unit_close(kOut);
        // Puts the read-failure setting back to 0, 0 after every test, because
        // FailedInquiryEndsTheListingWithTheErrorReport changes it and the next test must not
        // start with that setting.
        platform::testing::fail_record_read(0, 0);
        fs::remove_all(dir_);
    }
    // Writes `file` and opens it on kUnit.
    void open(const qel::testing::QelFileBuilder& file) {
        const std::string path = (dir_ / "f.qel").string();
        file.write(path);
        std::string name = path;
        int ierr = 0;
        qellib::QELOLD(kUnit, name, ierr);
        // A fatal check in a helper returns from the helper alone; the calling test goes on after
        // it.
        ASSERT_EQ(ierr, 0);
    }
    // Splits the text of kOut at newlines and drops the newline itself. Empty lines are kept, so
    // "a\n\nb\n" gives "a", "" and "b"; text after the last newline is not returned.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string all = platform::unit_contents(kOut);
        std::size_t from = 0;
        for (std::size_t nl; (nl = all.find('\n', from)) != std::string::npos; from = nl + 1) {
            out.push_back(all.substr(from, nl - from));
        }
        return out;
    }
    fs::path dir_;
};

// A file with one array of every kind the description distinguishes: arrays
// 1-5 typed 1-5, 6 never allocated, 7 allocated 1000 but stored 800; MFPCUR 7,
// MFPMAX 40.
qel::testing::QelFileBuilder mixed_file() {
    qel::testing::QelFileBuilder file(40);
    std::vector<std::int32_t> ints(1000);
    // Element i holds 3 * i - 7, from -7 at the start to 2990 at the end. No two elements are
    // equal, so a shifted or repeated block shows up in the end values.
    for (int i = 0; i < 1000; ++i) ints[static_cast<std::size_t>(i)] = 3 * i - 7;
    file.add_ints(1, ints);
    // These fractions are exact in binary, so the test can compare them with plain equality.
    file.add_reals(2, std::vector<float>{1.5f, -2.0f, 0.25f});
    file.add_doubles(3, std::vector<double>{1e300, -0.125});
    file.add_raw(4, 4, {1, 2}, 2, 2);
    file.add_chars(5, "ABCDEFG");
    // The last two arguments are the allocated and the stored count. Number 6 is passed over on
    // purpose: it lies below the highest number, 7, and so has an entry without an array.
    file.add_raw(7, 1, std::vector<std::uint32_t>(800, 9), 1000, 800);
    return file;
}

TEST_F(ListingTest, ArrayInfoDescribesEachEntryAndRefusesWhatCannotBeRead) {
    open(mixed_file());
    struct Case {
        std::int32_t number;
        int status;
        std::int32_t type;
        std::int32_t count;
        std::string name;
    };
    // Failures leave type, count and name as they were (sentinels 99/99/"prev").
    const std::vector<Case> cases = {
        {1, 0, 1, 1000, "Integer"}, {2, 0, 2, 3, "Real"},      {3, 0, 3, 2, "Double Precision"},
        {4, 0, 4, 2, "Complex"},    {5, 0, 5, 7, "Character"}, {6, 0, 0, 0, "Non Allocated"},
        {7, -1, 99, 99, "prev"},  // 1000 allocated, 800 stored
        {8, -1, 99, 99, "prev"},  // above MFPCUR although inside MFPMAX
        {0, -1, 99, 99, "prev"},  // refused by the inquiry
        {-3, -1, 99, 99, "prev"},
    };
    // Every case starts from fresh sentinels, so a refused call that wrote any output would be
    // noticed, and nothing carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::int32_t type = 99, count = 99;
        std::array<char, qellist::kTypeNameLength> name{};
        std::string prev = "prev";
        // The name is a fixed-width field filled up with blanks and has no terminating null, so
        // both the sentinel and the expected text are padded to the full length.
        prev.resize(qellist::kTypeNameLength, ' ');
        std::copy(prev.begin(), prev.end(), name.begin());
        // 7 is neither of the expected results 0 and -1, so a call that left status alone would
        // fail.
        int status = 7;
        qellist::GET_ARRINFO(kUnit, c.number, type, count, name, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, c.count);
        std::string expected = c.name;
        expected.resize(qellist::kTypeNameLength, ' ');
        EXPECT_EQ(std::string(name.begin(), name.end()), expected);
    }
}

TEST_F(ListingTest, ReadsGoStraightIntoTheBufferAndRefuseTooSmallBuffers) {
    open(mixed_file());
    int status = 0;
    std::vector<std::int32_t> ints(1000, 0);
    qellist::GET_IARRAY(kUnit, 1, ints, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ints[0], -7);
    // The last element, 2990, shows that the read reached the end of the array and not just its
    // first part.
    EXPECT_EQ(ints[999], 3 * 999 - 7);

    std::vector<float> reals(3);
    qellist::GET_RARRAY(kUnit, 2, reals, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reals, (std::vector<float>{1.5f, -2.0f, 0.25f}));

    std::vector<double> doubles(2);
    qellist::GET_DARRAY(kUnit, 3, doubles, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doubles, (std::vector<double>{1e300, -0.125}));

    // One element short: refused, and the buffer is not touched.
    std::vector<std::int32_t> small(999, 42);
    // Set back to 0 before each refusal, so that -1 can only come from the call that follows.
    status = 0;
    qellist::GET_IARRAY(kUnit, 1, small, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(small, std::vector<std::int32_t>(999, 42));

    // Wrong reader for the type, and an array that was never allocated.
    std::vector<float> wrong(1000);
    status = 0;
    // Array 1 has 1000 elements and so has the buffer, which leaves the type as the reason for the
    // refusal.
    qellist::GET_RARRAY(kUnit, 1, wrong, status);
    EXPECT_EQ(status, -1);
    status = 0;
    // ints still has room for 1000 elements, so the refusal is not about space.
    qellist::GET_IARRAY(kUnit, 6, ints, status);
    EXPECT_EQ(status, -1);
}

TEST_F(ListingTest, DirectoryListingIsFixedColumnByColumn) {
    open(mixed_file());
    int status = 5;
    qellist::LSTMFP(kUnit, kOut, status);
    EXPECT_EQ(status, 0);
    const auto out = lines();
    // Seven heading lines, then one line for each number from 1 to the highest, 7, with the
    // unallocated number 6 included.
    ASSERT_EQ(out.size(), 7u + 7u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], "             C O N T E N T   O F   M F P   A R R A Y   ");
    EXPECT_EQ(out[2], " " + std::string(66, '_'));
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(out[4], " Array   File             Array       No of elements No of elements");
    EXPECT_EQ(out[5], " no      address          type        allocated      stored");
    EXPECT_EQ(out[6], "");
    // The address depends on where the writer placed the array, so it is taken from the file's own
    // directory entry instead of being written out here.
    const auto first = qel::testing::read_mfp_entry((dir_ / "f.qel").string(), 1);
    // Columns: blank, number (5), 2 blanks, address (8), 3 blanks, type name
    // right-aligned (16), 5 blanks, allocated (8), 7 blanks, stored (8).
    const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    // The blanks are column gap plus padding: "Integer" has 7 of 16 characters, so 3 + 9 = 12
    // blanks; "1000" has 4 of 8, so 5 + 4 = 9 before the allocated and 7 + 4 = 11 before the
    // stored count.
    EXPECT_EQ(out[7], "     1  " + text::int_field(first[0], 8) + blanks(12) + "Integer" +
                          blanks(9) + "1000" + blanks(11) + "1000");
    // An unallocated entry is listed with address and both counts 0. "Non Allocated" has 13
    // characters, hence 3 + 3 = 6 blanks before it.
    EXPECT_EQ(out[12], "     6         0" + blanks(6) + "Non Allocated" + blanks(12) + "0" +
                           blanks(14) + "0");
    // The first 16 characters, 1 + 5 + 2 + 8, are the number and the address; they are left out so
    // that the line can be checked without knowing the address.
    EXPECT_EQ(out[13].substr(16), blanks(12) + "Integer" + blanks(9) + "1000" + blanks(12) + "800");
}
TEST_F(ListingTest, EmptyDirectoryListsOnlyTheHeadings) {
    // The file has room for 10 entries but holds no array. Lines follow the highest number in use,
    // not the room in the directory.
    open(qel::testing::QelFileBuilder(10));
    int status = 5;
    qellist::LSTMFP(kUnit, kOut, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines().size(), 7u);
}

TEST_F(ListingTest, FailedInquiryEndsTheListingWithTheErrorReport) {
    // The file is opened before the failure is set up, so the reads made while opening are not the
    // ones that fail.
    open(mixed_file());
    // The first inquiry has to load the directory page: make that read fail.
    platform::testing::fail_record_read(1, 5);
    int status = 0;
    qellist::LSTMFP(kUnit, kOut, status);
    EXPECT_EQ(status, -48);
    const auto out = lines();
    // The headings are already out when the inquiry fails, so the five lines of the report come
    // after them and no array line is printed.
    ASSERT_EQ(out.size(), 7u + 5u);
    EXPECT_EQ(out[7], "");
    EXPECT_EQ(out[8], " *** ERROR FROM  Q E L S E E  ***");
    EXPECT_EQ(out[9], "     Inquering file info failed");
    EXPECT_EQ(out[10], "     Detected by routine -LSTMFP- called at or near label    901");
    EXPECT_EQ(out[11], "");
}

// This test does not use the fixture, so it opens and closes kOut itself.
TEST(ListingMessages, LabelZeroIsNotShownAndNonNegativeCodesPrintNothing) {
    platform::unit_open_scratch(kOut);
    // Code 0 must print nothing although a label is given; any output would stand before the
    // expected text and break the comparison below.
    qellist::NPMERR(0, "x", "R", 1, kOut);
    qellist::NPMERR(-48, "Reading", "GETX", 0, kOut);
    EXPECT_EQ(platform::unit_contents(kOut),
              "\n *** ERROR FROM  Q E L S E E  ***\n     Reading failed\n"
              "     Detected by routine -GETX-\n\n");
    platform::unit_close(kOut);
}

TEST_F(ListingTest, HeaderFieldsGiveTimestampAndHighestNumber) {
    open(mixed_file());
    const std::string path = (dir_ / "f.qel").string();
    int ierr = 0;
    // The file is closed while its header is changed on disk and then opened again, so that the
    // library reads the changed header.
    qellib::QELCLS(kUnit, ierr);
    qel::testing::patch_header(path, 77, "20240229  235901");
    std::string name = path;
    qellib::QELOLD(kUnit, name, ierr);
    ASSERT_EQ(ierr, 0);
    std::array<char, qellist::kTimestampLength> stamp{};
    int status = 3;
    qellist::GET_FTIMESTAMP(kUnit, stamp, status);
    EXPECT_EQ(status, 0);
    // The 16 characters put into the header come back with separators, "20240229  235901" as
    // "2024-02-29 / 23-59-01", and blanks up to 32.
    EXPECT_EQ(std::string(stamp.begin(), stamp.end()), text::padded("2024-02-29 / 23-59-01", 32));
    std::int32_t highest = 0;
    qellist::GET_ARRAYBOUND(kUnit, highest, status);
    EXPECT_EQ(status, 0);
    // This is the highest number in use, 7, not the 40 entries the directory has room for.
    EXPECT_EQ(highest, 7);
}

}  // namespace
