// A record file served from memory behaves as one on disk: by name, through
// the units, with the same end-of-file and padding rules, within a bound.
#include "memory_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "record_file.hpp"

namespace qel::platform {
namespace {

// A name no file system holds, so that a pass cannot come from the disk.
constexpr const char* kName = "/nonexistent-qel-memory/file.qel";

class MemoryFileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        disconnect_unit(12);
        remove_memory_file(kName);
    }
};

std::vector<std::byte> bytes_of(std::size_t n, int seed) {
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::byte(static_cast<unsigned char>(i * 5 + seed));
    return v;
}

TEST_F(MemoryFileTest, ServedByNameThroughTheUnits) {
    RecordFile probe;
    EXPECT_EQ(probe.open(kName, OpenStatus::Old), ENOENT);  // before: the disk's answer
    const auto content = bytes_of(2 * kRecordBytes + 100, 1);
    put_memory_file(kName, content);
    EXPECT_EQ(probe.open(kName, OpenStatus::New), EEXIST);
    ASSERT_EQ(connect_unit(12, kName, OpenStatus::Old), 0);
    RecordFile* f = connected_unit(12);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->writable());
    EXPECT_EQ(f->size_bytes(), static_cast<std::int64_t>(content.size()));

    std::vector<std::byte> back(kRecordBytes);
    std::int64_t done = 0;
    ASSERT_EQ(f->read(2, back, done), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), content.begin() + kRecordBytes));
    // The partial last record and beyond: whole records done, as on disk.
    std::vector<std::byte> past(3 * kRecordBytes);
    EXPECT_EQ(f->read(1, past, done), kRecordMissing);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(f->read(0, back, done), EINVAL);
}

TEST_F(MemoryFileTest, WritesPadAndGrowButStayBounded) {
    put_memory_file(kName, {});
    ASSERT_EQ(connect_unit(12, kName, OpenStatus::Old), 0);
    RecordFile* f = connected_unit(12);
    const auto data = bytes_of(300, 2);
    std::int64_t done = 0;
    ASSERT_EQ(f->write(3, data, done), 0);
    EXPECT_EQ(done, 1);
    const auto file = find_memory_file(kName);
    ASSERT_EQ(file->bytes.size(), 3 * kRecordBytes);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file->bytes.begin() + 2 * kRecordBytes));
    EXPECT_EQ(file->bytes.back(), std::byte{0});
    // A record number read from a damaged file must not claim unbounded memory.
    EXPECT_EQ(f->write(std::int64_t{1} << 40, data, done), EFBIG);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(file->bytes.size(), 3 * kRecordBytes);
    // A limit of the caller's, as a disk that fills up.
    put_memory_file(kName, {}, 2 * kRecordBytes);
    ASSERT_EQ(connect_unit(12, kName, OpenStatus::Old), 0);
    EXPECT_EQ(connected_unit(12)->write(2, data, done), 0);
    EXPECT_EQ(connected_unit(12)->write(3, data, done), EFBIG);
}

TEST_F(MemoryFileTest, ReplacingOrRemovingKeepsWhatAConnectedUnitHas) {
    put_memory_file(kName, bytes_of(kRecordBytes, 3));
    ASSERT_EQ(connect_unit(12, kName, OpenStatus::Old), 0);
    put_memory_file(kName, bytes_of(kRecordBytes, 4));
    remove_memory_file(kName);
    std::vector<std::byte> back(kRecordBytes);
    std::int64_t done = 0;
    ASSERT_EQ(connected_unit(12)->read(1, back, done), 0);
    EXPECT_EQ(back, bytes_of(kRecordBytes, 3));
    RecordFile gone;
    EXPECT_EQ(gone.open(kName, OpenStatus::Old), ENOENT);
    EXPECT_EQ(disconnect_unit(12), 0);
}

}  // namespace
}  // namespace qel::platform
