#include <numeric>

#include "qellib_fixture.hpp"

namespace qel::qellib::testing {
namespace {

using Ffile = QelLibTest;

TEST_F(Ffile, AddressArithmeticAndArgumentChecks) {
    struct Case {
        int unit;
        int operation;
        int address;
        std::int64_t words;
        int ierr;
        int address_after;
    };
    // Allocation only moves the address by whole records: 129 words need two, so 5 becomes 7,
    // while 128 words or a single one need one. The other operations here either have a zero count
    // or are rejected, so no row transfers data.
    const Case cases[] = {
        {0, kAllocate, 5, 129, 0, 7},  // allocation ignores the unit
        {0, kAllocate, 5, 128, 0, 6},
        {0, kAllocate, 5, 1, 0, 6},
        {0, kAllocate, 5, 0, 0, 5},  // nothing to do
        {0, kAllocate, 0, 1, -993, 0},
        {12, kRead, 3, -1, -995, 3},
        {100, kRead, 3, 10, -991, 3},
        {0, kWrite, 3, 10, -991, 3},
        {12, 5, 3, 10, -992, 3},
        {12, kInquire, 3, 10, -992, 3},
        {12, kRead, 0, 10, -993, 0},
        {12, kRead, -4, 0, 0, -4},      // a zero count is checked for nothing else
        {12, kRead, 3, 1000, -995, 3},  // more words than the buffer holds
    };
    std::vector<std::int32_t> buffer(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.unit << " op " << c.operation << " words " << c.words);
        int address = c.address;
        // Starts at a non-zero value, so an expected 0 must have been set by the call.
        int ierr = 1;
        FFILE(c.unit, c.operation, address, std::as_writable_bytes(std::span(buffer)), c.words,
              ierr);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(address, c.address_after);
    }
}

TEST_F(Ffile, TransfersRunsOfRecordsAndReportsShortFiles) {
    ASSERT_EQ(platform::connect_unit(12, path("f.bin"), platform::OpenStatus::New), 0);
    std::vector<std::int32_t> out(300);
    std::iota(out.begin(), out.end(), 1);
    int address = 2;
    int ierr = 0;
    FFILE(12, kWrite, address, std::as_writable_bytes(std::span(out)), 300, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(address, 5);  // 128 + 128 + 44 words: three records
    // Writing began at record 2, so the file holds record 1 as well: four records of 512 bytes.
    EXPECT_EQ(file_bytes(path("f.bin")).size(), 4u * 512u);

    // Filled with -1, which the written values 1 to 300 do not contain, so a word left unread
    // would show.
    std::vector<std::int32_t> in(300, -1);
    address = 2;
    FFILE(12, kRead, address, std::as_writable_bytes(std::span(in)), 300, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(address, 5);
    EXPECT_EQ(in, out);

    // Records 4 and 5: the second is missing; the address passes the failing record.
    address = 4;
    // 256 words are exactly two records. Record 4 is the file's last, so the address ends at 4 + 1
    // read + 1 failed = 6.
    FFILE(12, kRead, address, std::as_writable_bytes(std::span(in)), 256, ierr);
    EXPECT_EQ(ierr, -platform::kRecordMissing);
    EXPECT_EQ(address, 6);

    // A fault in the second of three records: one record done, address past the failure.
    platform::testing::fail_record_read(2, 5);
    // Starting at 2, the second record read is record 3, and the address stops at 4 without
    // reaching the third.
    address = 2;
    FFILE(12, kRead, address, std::as_writable_bytes(std::span(in)), 300, ierr);
    EXPECT_EQ(ierr, -5);
    EXPECT_EQ(address, 4);

    // A unit with no file connected fails like a closed file.
    address = 1;
    FFILE(13, kRead, address, std::as_writable_bytes(std::span(in)), 10, ierr);
    EXPECT_LT(ierr, 0);
    platform::disconnect_unit(12);
}

TEST_F(Ffile, AdvanceOverWords) {
    EXPECT_EQ(advance(1, 256), 3);
    EXPECT_EQ(advance(3, 4 * 64), 5);
    // 400 words take 3.125 records, rounded up to 4, so 3 becomes 7.
    EXPECT_EQ(advance(3, 4 * 100), 7);
    EXPECT_EQ(advance(3, 4 * 32), 4);
    EXPECT_EQ(advance(3, 0), 3);
}

TEST_F(Ffile, ByteSwapsPerElementSize) {
    std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto bytes = std::as_writable_bytes(std::span(data));
    EXPECT_EQ(swap_elements(bytes, 2, 4), 0);
    EXPECT_EQ(data,
              (std::vector<std::uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 9, 10, 11, 12, 13, 14, 15, 16}));
    // Swapping is done in place and the calls build on each other: 4 3 2 1 8 7 6 5, left by the
    // first call, reverses as one 8-byte element to 5 6 7 8 1 2 3 4.
    EXPECT_EQ(swap_elements(bytes, 2, 8), 0);
    EXPECT_EQ(data,
              (std::vector<std::uint8_t>{5, 6, 7, 8, 1, 2, 3, 4, 16, 15, 14, 13, 12, 11, 10, 9}));
    // An odd element size works too: the leading 5 6 7 becomes 7 6 5.
    EXPECT_EQ(swap_elements(bytes, 1, 3), 0);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(swap_elements(bytes, -1, 4), -1);
    // Five elements of 4 bytes need 20 bytes and there are 16. A bad count gives -1, a bad element
    // size -2.
    EXPECT_EQ(swap_elements(bytes, 5, 4), -1);  // more than the data holds
    EXPECT_EQ(swap_elements(bytes, 1, 9), -2);
    EXPECT_EQ(swap_elements(bytes, 1, 1), -2);
}

TEST_F(Ffile, ConversionByStoragePair) {
    struct Case {
        int format;
        int ierr;
        bool swapped;
        const char* name;
    };
    // Formats fall into three groups: accepted as they are, accepted with a swap of each word, and
    // refused with -1070. Some refused formats have no name to report.
    const Case cases[] = {
        {14, 0, false, ""},
        {5, 0, false, ""},
        {15, 0, false, ""},
        {8, 0, true, ""},
        {12, 0, true, ""},
        {9, -1070, false, "CRAY / Unicos"},
        {4, -1070, false, "Apollo / UNIX"},
        {2, -1070, false, ""},
        {99, -1070, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint32_t> words = {0x01020304u, 0x0a0b0c0du};
        int ierr = 0;
        QLCNVD(std::as_writable_bytes(std::span(words)), 2, "IN", c.format, ierr);
        EXPECT_EQ(ierr, c.ierr);
        // A refused format must leave the words as they were.
        EXPECT_EQ(words[0], c.swapped ? 0x04030201u : 0x01020304u);
        const auto lines = take_trimmed();
        if (c.ierr == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 3u);
            std::string expected = std::string(" *** Cannot read files generated on ") + c.name;
            // With an empty name the text would end in a blank, which the trimmed output does not
            // have.
            expected.erase(expected.find_last_not_of(' ') + 1);
            EXPECT_EQ(lines[2], expected);
        }
    }
    // The check-only tag converts nothing but still refuses the pair.
    std::vector<std::uint32_t> words = {0x01020304u};
    int ierr = 0;
    // Format 12 swaps under "IN" in the table above; under "CK" the same format returns 0 and
    // leaves the word alone.
    QLCNVD(std::as_writable_bytes(std::span(words)), 1, "CK", 12, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(words[0], 0x01020304u);
    // A negative count returns -1 and writes a blank line followed by the message.
    QLCNVD(std::as_writable_bytes(std::span(words)), -1, "IN", 12, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{"", " *** Error return from QLCNVD"}));
}

}  // namespace
}  // namespace qel::qellib::testing
