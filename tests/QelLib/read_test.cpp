/*
 * Writes a small file of known arrays, opens it on one unit and checks what the inquiry and read
 * routines return: values, error codes and message lines. The fixture builds the file; a test may
 * first convert or patch a closed file on disk, then opens it, calls a routine with a buffer often
 * prefilled with a marker value, and compares the result with the vectors the file was built from.
 * Error texts come from the message unit, where take_lines and take_trimmed hand over what was
 * written since the last call. The directory cache tests build larger files and look into the
 * library's slot directly.
 */
#include <cmath>
#include <cstring>

#include "qel_writer.hpp"
#include "qellib_fixture.hpp"

namespace qel::qellib::testing {
namespace {

using qel::testing::QelFileBuilder;

// The expected message lines spell this number out as "File 11", so changing it means changing
// those texts too.
constexpr int kUnit = 11;

// Arrays of every type: 1 integers with extremes, 2 reals over two records,
// 3 doubles over four records, 4 reals with 20 allocated and 10 stored,
// 5 characters, 6 never allocated, 7 integers over two records (one word in
// the second), 8 five doubles, 9 three reals, 10 an empty allocation.
class Reading : public QelLibTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first: it creates the directory that path() places files in,
        // and it resets the library state and any injected read failure.
        QelLibTest::SetUp();
        file_ = path("arrays.qel");
        // The lowest 32-bit value is written as a subtraction so that each literal fits an int.
        ints_ = {7, -7, 2147483647, -2147483647 - 1, 0, 1, 129};
        // Steps of 0.5 from -1.0 up to 63.5, and below steps of 0.125 from 3.0 down to -21.875,
        // are exact in binary, so the tests can compare with plain equality.
        for (int i = 0; i < 130; ++i) reals_.push_back(-1.0f + 0.5f * static_cast<float>(i));
        for (int i = 0; i < 200; ++i) doubles_.push_back(3.0 - 0.125 * i);
        for (int i = 0; i < 129; ++i) long_ints_.push_back(-5 + 2 * i);
        std::vector<std::uint32_t> ten(10);
        for (std::size_t i = 0; i < ten.size(); ++i) {
            const float f = static_cast<float>(i) + 0.25f;
            // The raw array is handed over as 32-bit words, so each float's bit pattern is copied
            // unchanged; element 9 is stored as 9.25.
            std::memcpy(&ten[i], &f, 4);
        }
        const double five[] = {1.0, -2.5, 1e300, -0.0, 6.25};
        const float three[] = {1.5f, -2.0f, 0.1f};
        // Number 6 is left out and its directory entry stays empty, while number 10 gets a type
        // but no elements, so the tests can tell a never allocated array from an empty one.
        QelFileBuilder(20)
            .add_ints(1, ints_)
            .add_reals(2, reals_)
            .add_doubles(3, doubles_)
            .add_raw(4, kReal, ten, 20, 10)
            .add_chars(5, "characters")
            .add_ints(7, long_ints_)
            .add_doubles(8, five)
            .add_reals(9, three)
            .add_raw(10, kInteger, {}, 0, 0)
            .write(file_);
    }

    void open(const std::string& p) { ASSERT_EQ(open_old(kUnit, p), 0); }

    // Returns address, type, allocated count, stored count and ierr, in that order. The first four
    // start at -9, so a refused inquiry that leaves its outputs alone can be told from one that
    // sets them to 0.
    std::array<int, 5> inquire(int number) {
        std::array<int, 5> out{-9, -9, -9, -9, 0};
        QELIFP(kUnit, number, out[0], out[1], out[2], out[3], out[4]);
        return out;
    }

    std::string file_;
    std::vector<std::int32_t> ints_;
    std::vector<float> reals_;
    std::vector<double> doubles_;
    std::vector<std::int32_t> long_ints_;
};

TEST_F(Reading, InquiryGivesTheDirectoryEntry) {
    open(file_);
    // Arrays are placed one after another from record 4 (MFPMAX 20: one MFP record).
    EXPECT_EQ(inquire(1), (std::array<int, 5>{4, kInteger, 7, 7, 0}));
    // A record holds 128 words of 4 bytes, and a new array starts on a new record. The 130 reals
    // need records 5 and 6, so the doubles start at 7; their 400 words take 7 to 10, and array 4
    // starts at 11.
    EXPECT_EQ(inquire(2), (std::array<int, 5>{5, kReal, 130, 130, 0}));
    EXPECT_EQ(inquire(3), (std::array<int, 5>{7, kDouble, 200, 200, 0}));
    EXPECT_EQ(inquire(4), (std::array<int, 5>{11, kReal, 20, 10, 0}));
    EXPECT_EQ(inquire(5), (std::array<int, 5>{12, kCharacter, 10, 10, 0}));
    // A number inside the directory but without an array is no error: zeros come back with ierr 0.
    EXPECT_EQ(inquire(6), (std::array<int, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(inquire(7), (std::array<int, 5>{13, kInteger, 129, 129, 0}));
    EXPECT_EQ(inquire(8)[0], 15);
    EXPECT_EQ(inquire(10), (std::array<int, 5>{17, kInteger, 0, 0, 0}));
    // 20 is the last entry of this directory and 21 the first number beyond it.
    EXPECT_EQ(inquire(20), (std::array<int, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(inquire(21), (std::array<int, 5>{-9, -9, -9, -9, -1069}));
    EXPECT_EQ(inquire(0)[4], -1069);
    EXPECT_EQ(inquire(-5)[4], -1069);
    const auto lines = take_trimmed();
    // Three inquiries were refused (21, 0 and -5) with seven lines each: three for the error
    // itself, then a blank and a trace line for each of QLFNFP and QELIFP.
    ASSERT_EQ(lines.size(), 3u * 7u);
    EXPECT_EQ(lines[0], " *** QELLIB ERROR - <DATE> - Routine QLMFPB:");
    EXPECT_EQ(lines[1], " *** File 11 / Array 21 / Address 0 / Elements 0 / Msg_no 1069:");
    EXPECT_EQ(lines[2], " *** Attempt to access an array outside allocated MFP range");
    EXPECT_EQ(lines[4], " *** Error return from QLFNFP");
    EXPECT_EQ(lines[6], " *** Error return from QELIFP");
}

TEST_F(Reading, ArraysReadBackExactly) {
    open(file_);
    int ierr = 0;
    std::vector<std::int32_t> i(7);
    QELGIN(i, 7, 1, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(i, ints_);
    std::vector<float> r(130);
    QELGRE(r, 130, 2, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(r, reals_);
    std::vector<double> d(200);
    QELGDP(d, 200, 3, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d, doubles_);
    // With 129 integers a single word lands in the second record, so a reader that handled full
    // records alone would lose the last value.
    std::vector<std::int32_t> l(129);
    QELGIN(l, 129, 7, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(l, long_ints_);
    EXPECT_TRUE(take_lines().empty());
}

// A count is accepted from the stored number up to the allocated one, both included: 10 to 20 for
// array 4. Below that range, and so for -1, the code is -1026; above it, -1027.
TEST_F(Reading, CountsAreCheckedAgainstStoredAndAllocated) {
    open(file_);
    struct Case {
        int n;
        int ierr;
    };
    // Array 4: 20 allocated, 10 stored.
    const Case cases[] = {{9, -1026}, {10, 0}, {20, 0}, {21, -1027}, {-1, -1026}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // 25 elements leave room for the largest N tried, so the refusal of 21 comes from the
        // allocated count and not from the buffer's size.
        std::vector<float> buffer(25, -1.0f);
        int ierr = 0;
        QELGRE(buffer, c.n, 4, kUnit, ierr);
        EXPECT_EQ(ierr, c.ierr);
        if (c.ierr == 0) {
            EXPECT_EQ(buffer[9], 9.25f);
            // Looks at element 10 for N = 10 and at element 20 for N = 20: the place right after
            // the elements asked for must keep its marker.
            EXPECT_EQ(buffer[static_cast<std::size_t>(c.n)], -1.0f);
        } else {
            EXPECT_EQ(buffer, std::vector<float>(25, -1.0f));  // nothing transferred
        }
    }
    // An empty array reads with N = 0; the transfer touches nothing.
    std::int32_t none[1] = {42};
    int ierr = 0;
    // The span has length 0 although memory lies behind it, so a stray write would show in the 42.
    QELGIN(std::span(none, 0), 0, 10, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(none[0], 42);
}

TEST_F(Reading, RefusalsTransferNothing) {
    open(file_);
    struct Case {
        const char* label;
        int number;
        int n;
        std::size_t capacity;
        int ierr;
        const char* message;
    };
    // The first row asks for the right count with room to spare, so the type alone refuses it. The
    // last asks for exactly the 200 stored doubles but offers 199 places, which gives the same
    // code as a count above the allocated one.
    const Case cases[] = {
        {"real array read as double", 2, 130, 200, -1025, "Array type mismatch"},
        {"never allocated", 6, 0, 200, -1048, "Attempt to read a non-allocated array"},
        {"buffer smaller than N", 3, 200, 199, -1027,
         "Array length mismatch (too many elements specified)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<double> buffer(c.capacity, -3.0);
        int ierr = 0;
        QELGDP(buffer, c.n, c.number, kUnit, ierr);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(buffer, std::vector<double>(c.capacity, -3.0));
        const auto lines = take_trimmed();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(" *** ") + c.message);
    }
}

TEST_F(Reading, RealsWidenToTheirExactDoubles) {
    open(file_);
    std::vector<double> d(4, 99.0);
    int ierr = 0;
    QELGRD(d, 3, 9, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d, (std::vector<double>{1.5, -2.0, static_cast<double>(0.1f), 99.0}));
    // Widening keeps the float's own value, about 0.100000001, which is not the double nearest to
    // 0.1.
    EXPECT_NE(d[2], 0.1);
    std::vector<double> wide(130);
    QELGRD(wide, 130, 2, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(wide, std::vector<double>(reals_.begin(), reals_.end()));
    // A refused read leaves the buffer alone and adds the reader's trace line.
    QELGRD(d, 3, 1, kUnit, ierr);
    EXPECT_EQ(ierr, -1025);
    EXPECT_EQ(take_trimmed().back(), " *** Error return from QELGRD");
}

TEST_F(Reading, BigEndianFilesReadTheSameValues) {
    for (int code : {12, 8}) {
        SCOPED_TRACE(code);
        const std::string p = path("big" + std::to_string(code) + ".qel");
        std::filesystem::copy_file(file_, p);
        qel::testing::convert_to_big_endian(p, code);
        // Makes sure the conversion changed the bytes; otherwise the reads below could pass on an
        // unconverted copy.
        EXPECT_NE(file_bytes(p), file_bytes(file_));
        open(p);
        EXPECT_EQ(inquire(4), (std::array<int, 5>{11, kReal, 20, 10, 0}));
        int ierr = 0;
        std::vector<std::int32_t> i(7);
        QELGIN(i, 7, 1, kUnit, ierr);
        EXPECT_EQ(i, ints_);
        std::vector<double> d(200);
        QELGDP(d, 200, 3, kUnit, ierr);
        EXPECT_EQ(d, doubles_);
        std::vector<double> w(130);
        QELGRD(w, 130, 2, kUnit, ierr);
        EXPECT_EQ(w, std::vector<double>(reals_.begin(), reals_.end()));
        // Five doubles: each reversed, nothing beyond them touched.
        std::vector<double> five(8, 7.0);
        QELGDP(five, 5, 8, kUnit, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(five, (std::vector<double>{1.0, -2.5, 1e300, -0.0, 6.25, 7.0, 7.0, 7.0}));
        // -0.0 and 0.0 compare equal, so the comparison above cannot notice a lost sign.
        EXPECT_TRUE(std::signbit(five[3]));
        EXPECT_TRUE(take_lines().empty());
        ASSERT_EQ(close(kUnit), 0);
    }
}

TEST_F(Reading, LargeBigEndianArraysReadBackWhole) {
    // Several hundred KiB: more than one slice of the big-endian read path,
    // the last one partial.
    std::vector<double> doubles(150001);
    std::vector<std::int32_t> ints(70001);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = 0.25 * static_cast<double>(i) - 7.0;
    // From i = 53021 the product passes 2147483647 and the cast wraps it (2147509563 becomes
    // -2147457733), so the data holds large values of both signs.
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i] = static_cast<std::int32_t>(i * 40503u) - 5;
    const std::string p = path("large.qel");
    QelFileBuilder(2).add_doubles(1, doubles).add_ints(2, ints).write(p);
    qel::testing::convert_to_big_endian(p, 8);
    open(p);
    // One element more than is asked for, to catch a write past the end; it is dropped before the
    // vectors are compared.
    std::vector<double> d(doubles.size() + 1, 9.0);
    int ierr = 0;
    QELGDP(d, static_cast<int>(doubles.size()), 1, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d.back(), 9.0);
    d.pop_back();
    EXPECT_EQ(d, doubles);
    std::vector<std::int32_t> i(ints.size());
    QELGIN(i, static_cast<int>(ints.size()), 2, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(i, ints);
    // A failure part-way is reported like any read failure.
    platform::testing::fail_record_read(1500, 5);
    // 150001 doubles are 300002 words, or 2344 records, so a failure at read 1500 falls well
    // inside the array.
    QELGDP(d, static_cast<int>(doubles.size()), 1, kUnit, ierr);
    EXPECT_EQ(ierr, -1036);
}

TEST_F(Reading, ReadLockRefusesReadsButNotInquiries) {
    // The four characters from 109 hold the read key and the next four the write key. The patch is
    // made before the library opens the file.
    qel::testing::patch_header(file_, 109, "   3");
    open(file_);
    EXPECT_EQ(inquire(1)[4], 0);
    std::vector<std::int32_t> i(7, 5);
    int ierr = 0;
    QELGIN(i, 7, 1, kUnit, ierr);
    EXPECT_EQ(ierr, -1023);
    EXPECT_EQ(i, std::vector<std::int32_t>(7, 5));
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QELGIN:",
                                  " *** File 11 / Msg_no 1023:", " *** File is read locked"}));
    ASSERT_EQ(close(kUnit), 0);
    // A write lock alone, or both keys set, still allows reading.
    for (const char* keys : {"   0   5", "   3   5"}) {
        qel::testing::patch_header(file_, 109, keys);
        open(file_);
        QELGIN(i, 7, 1, kUnit, ierr);
        EXPECT_EQ(ierr, 0);
        ASSERT_EQ(close(kUnit), 0);
    }
}

TEST_F(Reading, UnopenedUnitGivesThreeTraceLines) {
    std::vector<std::int32_t> i(7);
    int ierr = 0;
    // QLFINO reports the error, and it then passes up through QLFNFP to QELGIN, each of the three
    // adding a trace line. The message says File 0, not 33.
    QELGIN(i, 7, 1, 33, ierr);
    EXPECT_EQ(ierr, -1022);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLFINO:",
                                  " *** File 0 / Msg_no 1022:",
                                  " *** No QELLIB open/initialize routine called for this file",
                                  "",
                                  " *** Error return from QLFINO",
                                  "",
                                  " *** Error return from QLFNFP",
                                  "",
                                  " *** Error return from QELGIN",
                              }));
}

TEST_F(Reading, CorruptEntriesAreRefusedWithinTheBuffer) {
    struct Case {
        const char* label;
        // Address, type, allocated count and stored count, in the order inquire() returns them.
        std::array<std::int32_t, 4> entry;
        int n;
        int ierr;
        const char* message;
    };
    // The counts asked for are chosen so that the check under test is the one that refuses. 5 is
    // not below the 5 stored but exceeds the 3 allocated. 2000000000 agrees with both counts, so
    // the 8 elements of the buffer are what stops it. -6 lies between -8 stored and -4 allocated
    // and would satisfy both range checks, so negative counts need a check of their own.
    const Case cases[] = {
        {"negative address", {-5, kInteger, 3, 3}, 3, -1043, "Negative file address in FFILE"},
        {"address beyond the end",
         {1000, kInteger, 3, 3},
         3,
         -1036,
         "Cannot read from file - Computer's error flag = 61"},
        {"unknown type", {4, 99, 3, 3}, 3, -1025, "Array type mismatch"},
        {"stored above allocated",
         {4, kInteger, 3, 5},
         5,
         -1027,
         "Array length mismatch (too many elements specified)"},
        {"huge counts",
         {4, kInteger, 2000000000, 2000000000},
         2000000000,
         -1027,
         "Array length mismatch (too many elements specified)"},
        {"negative counts", {4, kInteger, -4, -8}, -6, -1045, "Negative word count in FFILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string p = path("corrupt.qel");
        // Removed first: some standard libraries (MinGW's) refuse to overwrite.
        std::filesystem::remove(p);
        std::filesystem::copy_file(file_, p);
        qel::testing::patch_mfp_entry(p, 1, c.entry);
        open(p);
        std::vector<std::int32_t> buffer(8, 77);
        int ierr = 0;
        QELGIN(buffer, c.n, 1, kUnit, ierr);
        EXPECT_EQ(ierr, c.ierr);
        // After a failed transfer the buffer's content is left open; the other refusals must come
        // before any element is moved.
        if (c.ierr != -1036) {
            EXPECT_EQ(buffer, std::vector<std::int32_t>(8, 77));
        }
        const auto lines = take_trimmed();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(" *** ") + c.message);
        ASSERT_EQ(close(kUnit), 0);
    }
}

TEST_F(Reading, ReadFailureInsideAnArray) {
    open(file_);
    std::vector<double> d(200);
    ASSERT_EQ(inquire(3)[4], 0);  // directory page cached: the next reads are the array's
    int ierr = 0;
    platform::testing::fail_record_read(3, 5);  // the third of the array's four records
    QELGDP(d, 200, 3, kUnit, ierr);
    EXPECT_EQ(ierr, -1036);
    const auto lines = take_trimmed();
    // Three lines and no trace, because QELGDP itself reports the failure instead of passing on
    // one from a routine below it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " *** QELLIB ERROR - <DATE> - Routine QELGDP:");
    EXPECT_EQ(lines[1], " *** File 11 / Array 3 / Address 7 / Elements 200 / Msg_no 1036:");
    EXPECT_EQ(lines[2], " *** Cannot read from file - Computer's error flag = 5");
    // The two records read before the failure carry 64 doubles each, and those 128 values are in
    // the buffer.
    EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 128),
              std::vector<double>(doubles_.begin(), doubles_.begin() + 128));
}

TEST_F(Reading, DirectoryPagesAreCachedLeastRecentlyUsed) {
    const std::string p = path("pages.qel");
    // A directory page covers 64 entries, so this file has 11 pages, one more than a slot holds.
    // Numbers 1, 65, 129 and so on up to 641 are the first entries of their pages.
    QelFileBuilder builder(11 * 64);
    const std::int32_t one[] = {1};
    for (int page = 1; page <= 11; ++page) builder.add_ints(64 * (page - 1) + 1, one);
    builder.write(p);
    open(p);
    // The set-up cleared the library state, so the one file opened here sits in the first slot.
    const Slot& slot = state().slots[0];
    auto pages = [&] {
        std::vector<int> held;
        for (const PageBuffer& b : slot.pages) held.push_back(b.page);
        return held;
    };
    for (int page = 1; page <= 10; ++page) ASSERT_EQ(inquire(64 * (page - 1) + 1)[4], 0);
    EXPECT_EQ(pages(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Entries of a cached page need no read: a failing read would show.
    platform::testing::fail_record_read(1, 5);
    // 64 is the last entry of page 1 and 129 the first of page 3; using them leaves page 2 as the
    // oldest.
    EXPECT_EQ(inquire(64)[4], 0);
    EXPECT_EQ(inquire(129)[4], 0);
    platform::testing::fail_record_read(0, 0);
    // Page 11 replaces the least recently used page, 2 (page 1 and 3 were just used).
    EXPECT_EQ(inquire(641)[4], 0);
    EXPECT_EQ(pages(), (std::vector<int>{1, 11, 3, 4, 5, 6, 7, 8, 9, 10}));
    std::vector<int> ages;
    for (const PageBuffer& b : slot.pages) ages.push_back(b.age);
    // Age 1 marks the page used last: page 11, then page 3 with 2 and page 1 with 3. Pages 10 down
    // to 4 follow with ages 4 to 10.
    EXPECT_EQ(ages, (std::vector<int>{3, 1, 2, 10, 9, 8, 7, 6, 5, 4}));
}

TEST_F(Reading, ElevenPagesInOrderReloadTheOldest) {
    const std::string p = path("pages.qel");
    QelFileBuilder builder(11 * 64);
    const std::int32_t one[] = {1};
    for (int page = 1; page <= 11; ++page) builder.add_ints(64 * (page - 1) + 1, one);
    builder.write(p);
    open(p);
    for (int page = 1; page <= 11; ++page) {
        std::int32_t v[1] = {};
        int ierr = 0;
        QELGIN(v, 1, 64 * (page - 1) + 1, kUnit, ierr);
        ASSERT_EQ(ierr, 0);
    }
    const Slot& slot = state().slots[0];
    // The eleventh page found all ten buffers taken and replaced page 1, the oldest, in the first
    // one.
    EXPECT_EQ(slot.pages[0].page, 11);
    std::int32_t v[1] = {};
    int ierr = 0;
    // Page 1 was pushed out, so its directory page has to be loaded again before array 1 can be
    // found.
    QELGIN(v, 1, 1, kUnit, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(slot.pages[1].page, 1);  // page 2 was the least recently used
}

}  // namespace
}  // namespace qel::qellib::testing
