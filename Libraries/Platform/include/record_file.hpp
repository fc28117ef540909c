// Direct-access files of fixed 512-byte records, and the numbered connections
// ("units") through which the file library reaches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qel::platform {

struct MemoryFile;

inline constexpr std::size_t kRecordBytes = 512;

enum class OpenStatus { Old, New, Unknown };

// Positive error code for a read that reaches past the end of the file.
inline constexpr int kRecordMissing = 61;  // ENODATA

// One open file, read and written by record number (1-based). Closed by the
// destructor. Opened for reading and writing, or for reading only when the file
// cannot be written. A name served from memory (memory_file.hpp) opens that
// memory instead of the system's file.
class RecordFile {
  public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens `path` with `status`; returns 0 or a positive error code.
    int open(const std::string& path, OpenStatus status);
    bool is_open() const { return file_ != kClosed || memory_ != nullptr; }
    bool writable() const { return writable_; }

    // Transfers `bytes` from/to the file starting at the first byte of `record`,
    // as one system call for the whole run. `records_done` receives how many
    // whole records were transferred (all of them on success). Returns 0 or a
    // positive error code. A write pads its last record with zeros to full length.
    int read(std::int64_t record, std::span<std::byte> bytes, std::int64_t& records_done);
    int write(std::int64_t record, std::span<const std::byte> bytes, std::int64_t& records_done);

    // Reads up to `bytes.size()` bytes at byte `offset`, stopping early only
    // at the end of the file; `got` counts them. Returns 0 or a positive
    // error code. Unlike read() it changes nothing (no injected faults
    // either), so that threads may read one file at the same time.
    int read_bytes(std::uint64_t offset, std::span<std::byte> bytes, std::size_t& got) const;

    // Returns 0 or a positive error code.
    int close();

    // The file's current length in bytes, or -1 when it cannot be told.
    std::int64_t size_bytes() const;

  private:
    // The transfers of the backend in use: the system's file or memory.
    int write_at(std::uint64_t offset, std::span<const std::byte> bytes,
                 std::span<const std::byte> padding, std::size_t& put);

    // The system's file: a descriptor, or a Windows handle, held as an integer.
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t file_ = kClosed;
    std::shared_ptr<MemoryFile> memory_;  // set instead of file_ for a memory file
    bool writable_ = false;
};

// Connects `unit` to `path` (closing whatever the unit held). Returns 0 or a
// positive error code; on failure the unit is left unconnected.
int connect_unit(int unit, const std::string& path, OpenStatus status);

// The file connected to `unit`, or null.
RecordFile* connected_unit(int unit);

// Closes the connection of `unit`, keeping the file. Not connected is no error.
int disconnect_unit(int unit);

namespace testing {
// Makes the read of the `nth` record from now on (1 = the next record read by
// any file) fail with `error`; 0 switches the fault off.
void fail_record_read(std::int64_t nth, int error);
// Makes every connect_unit() call `hook` first, on its own thread, before it
// opens anything; null switches it off.
void on_connect_unit(void (*hook)());
}  // namespace testing

}  // namespace qel::platform
