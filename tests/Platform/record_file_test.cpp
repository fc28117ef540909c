/*
 * Runs record files against a real file in the temporary folder: opening by status, moving runs of
 * records addressed from 1, and reaching a file through a numbered unit. Reads and writes return 0
 * or an error code and set `done` to the number of records completed, so the tests check both
 * together. The fixture removes the file after each test, which lets the next one start with
 * OpenStatus::New.
 */
#include "record_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lazy_block.hpp"

namespace qel::platform {
namespace {

class RecordFileTest : public ::testing::Test {
  protected:
    std::string path = (std::filesystem::temp_directory_path() /
                        ("qel_record_" + std::to_string(::getpid()) + ".bin"))
                           .string();
    void TearDown() override {
        // A read-only file cannot be removed on every system.
        std::error_code ec;
        // With an error code passed in, a missing file or a refused change does not throw out of
        // the teardown.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove(path);
    }
};

// Byte i is i * 7 + seed modulo 256, so seed 1 starts 1, 8, 15. Another seed gives other bytes at
// the same positions.
std::vector<std::byte> pattern(std::size_t n, int seed) {
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::byte(static_cast<unsigned char>(i * 7 + seed));
    return v;
}

TEST_F(RecordFileTest, StatusesFollowExistence) {
    RecordFile f;
    EXPECT_EQ(f.open(path, OpenStatus::Old), ENOENT);
    ASSERT_EQ(f.open(path, OpenStatus::New), 0);
    EXPECT_TRUE(f.writable());
    f.close();
    EXPECT_EQ(f.open(path, OpenStatus::New), EEXIST);
    EXPECT_EQ(f.open(path, OpenStatus::Unknown), 0);
    // The previous open was not closed: a RecordFile that already holds a file can be opened
    // again.
    EXPECT_EQ(f.open(path, OpenStatus::Old), 0);
}

TEST_F(RecordFileTest, RunsOfRecordsRoundTripAndPadTheLastRecord) {
    RecordFile f;
    ASSERT_EQ(f.open(path, OpenStatus::New), 0);
    // 300 words of 4 bytes fill 128 + 128 + 44 words, so writing from record 3 touches records 3,
    // 4 and 5. The file then measures five records although 1 and 2 were never written.
    const auto data = pattern(300 * 4, 1);
    std::int64_t done = 0;
    ASSERT_EQ(f.write(3, data, done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(std::filesystem::file_size(path), 5 * kRecordBytes);

    std::vector<std::byte> back(data.size());
    // The buffer ends inside record 5, and that partly wanted record still counts in `done`.
    ASSERT_EQ(f.read(3, back, done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(back, data);

    std::vector<std::byte> tail(kRecordBytes);
    ASSERT_EQ(f.read(5, tail, done), 0);
    // The data stops at byte 175 of the record, so byte 177 lies in the padding.
    EXPECT_EQ(tail[44 * 4 + 1], std::byte{0});  // padding after the 44 words of the last record
}

TEST_F(RecordFileTest, ReadingPastTheEndReportsWholeRecordsDone) {
    RecordFile f;
    ASSERT_EQ(f.open(path, OpenStatus::New), 0);
    std::int64_t done = 0;
    ASSERT_EQ(f.write(1, pattern(2 * kRecordBytes, 2), done), 0);
    std::vector<std::byte> back(4 * kRecordBytes);
    // Four records are asked for and two exist: 1 and 2 are read, 3 is missing, and `done` stays
    // at 2.
    EXPECT_EQ(f.read(1, back, done), kRecordMissing);
    EXPECT_EQ(done, 2);
}

TEST_F(RecordFileTest, ReadOnlyFallbackRefusesWrites) {
    {
        // Creates the file and closes it at the end of the scope, so that the open under test
        // happens with the read-only mode in place.
        RecordFile f;
        ASSERT_EQ(f.open(path, OpenStatus::New), 0);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Permission bits do not stop a user such as root, so a trial open decides. Append mode leaves
    // the content as it is.
    if (std::ofstream(path, std::ios::app).is_open())
        GTEST_SKIP() << "this user writes read-only files";
    RecordFile f;
    // Opening succeeds without write access; the refusal shows in writable() and in the write
    // itself.
    ASSERT_EQ(f.open(path, OpenStatus::Old), 0);
    EXPECT_FALSE(f.writable());
    std::int64_t done = 0;
    EXPECT_NE(f.write(1, pattern(4, 0), done), 0);
}

TEST_F(RecordFileTest, ReadsIntoMemoryNotTouchedBefore) {
    // The work array's pages come into being on first touch; a read made
    // by the system on the program's behalf must get them too.
    RecordFile f;
    ASSERT_EQ(f.open(path, OpenStatus::New), 0);
    const auto data = pattern(300 * kRecordBytes, 4);
    std::int64_t done = 0;
    ASSERT_EQ(f.write(1, data, done), 0);
    LazyBlock block(1u << 20);
    ASSERT_NE(block.data(), nullptr);
    // The second offset, 12296, is not on a page boundary. The 153600 bytes read there end at
    // 165896, well inside the block.
    for (const std::size_t at : {std::size_t{0}, std::size_t{4096 * 3 + 8}}) {
        const std::span<std::byte> target(static_cast<std::byte*>(block.data()) + at, data.size());
        ASSERT_EQ(f.read(1, target, done), 0) << at;
        EXPECT_EQ(done, 300);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), target.begin())) << at;
        // Gives the pages back so that the second round also reads into untouched memory.
        block.release_pages();
    }
}

TEST_F(RecordFileTest, InjectedReadFaultStopsAtTheNthRecord) {
    ASSERT_EQ(connect_unit(11, path, OpenStatus::New), 0);
    RecordFile* f = connected_unit(11);
    ASSERT_NE(f, nullptr);
    std::int64_t done = 0;
    ASSERT_EQ(f->write(1, pattern(4 * kRecordBytes, 3), done), 0);
    std::vector<std::byte> back(4 * kRecordBytes);
    // Counts records, not calls: within one read of four, records 1 and 2 succeed and the third
    // returns EIO.
    testing::fail_record_read(3, EIO);
    EXPECT_EQ(f->read(1, back, done), EIO);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(f->read(1, back, done), 0);  // the fault fires once
    EXPECT_EQ(disconnect_unit(11), 0);
    EXPECT_EQ(connected_unit(11), nullptr);
    // Disconnecting a unit that has no file is not an error.
    EXPECT_EQ(disconnect_unit(11), 0);
}

}  // namespace
}  // namespace qel::platform
