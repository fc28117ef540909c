// A result file read beside the result library, straight from the file: its
// header and directory taken once when it is opened, with the file library's
// own opening rules (through a copy of the file library of this program, in
// states lent to that opening alone, since it is not re-entrant either: files
// open on several threads at once), and its arrays then read by their
// directory entries into the caller's memory, in the machine's byte order,
// from any number of threads at once.
//
// It answers as the result library does: an array is described only when its
// data lies within the file as it was when opened, and read only when the
// library's readers would read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record_file.hpp"

namespace k7m::reading {

// One array of the file's directory.
struct DirectoryEntry {
    std::int32_t number = 0;
    std::int32_t type = 0;  // element type code, 1 to 5
    std::int32_t count = 0;
};

class DirectReader {
  public:
    // Opens `path` for reading; opened() tells whether the file library
    // accepted it, messages() why not.
    explicit DirectReader(const std::string& path);
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    bool opened() const { return opened_; }
    // The system's error number when the file itself did not open, else 0.
    int open_error() const { return open_error_; }
    // The file library's numbered messages about a file it refused.
    const std::vector<std::string>& messages() const { return messages_; }
    // The time stamp the result library builds from the header, cut after
    // its last non-blank character; empty when not opened.
    const std::string& time_stamp() const { return time_stamp_; }
    // The highest array number the file's header names (0 when unknown).
    std::int32_t highest() const { return highest_; }
    // The file's length when it was opened.
    std::int64_t file_bytes() const { return bytes_; }
    // Whether the file's data is in the machine's byte order as it stands.
    bool native_order() const { return native_order_; }
    // Whether the file stores its data big-endian (its storage format's group).
    bool big_endian() const;
    // Whether the file refuses every read of an array (its read lock).
    bool read_locked() const { return read_locked_; }

    // The arrays the directory describes with a known element type, by
    // rising number.
    std::span<const DirectoryEntry> entries() const { return entries_; }
    // The QEL numbers of the arrays whose data the directory places beyond the
    // file's end, by rising number (they are not among entries()).
    const std::vector<std::int32_t>& beyond_end() const { return beyond_end_; }
    // The array `number` among them; null when the file holds no such array.
    const DirectoryEntry* find(std::int32_t number) const;
    // The first byte of a described array's data in the file.
    std::int64_t data_offset(const DirectoryEntry& entry) const;

    // Reads the elements of a described integer, real or double array into
    // `into` (room for entry.count elements); false when the read fails or
    // the file refuses reads. Safe from several threads at once.
    bool read(const DirectoryEntry& entry, std::span<std::byte> into) const;
    // Reads elements first ... first + count - 1 of it into `into` (room for
    // `count` elements), and only the bytes that hold them (the elements lie
    // contiguously from the array's first record); false as read() is, and
    // for a range that ends beyond the array or holds no element.
    bool read_range(const DirectoryEntry& entry, std::int64_t first, std::int64_t count,
                    std::span<std::byte> into) const;

  private:
    void take_directory(int unit, std::int32_t walked);

    qel::platform::RecordFile file_;  // this reader's own, for its reads
    bool opened_ = false;
    int open_error_ = 0;
    std::vector<std::string> messages_;
    std::string time_stamp_;
    std::int32_t highest_ = 0;
    std::int64_t bytes_ = 0;
    int format_ = 0;
    bool read_locked_ = false;
    bool native_order_ = true;
    std::vector<DirectoryEntry> entries_;
    std::vector<std::int64_t> offsets_;  // of each entry's data
    std::vector<std::int32_t> beyond_end_;
};

}  // namespace k7m::reading
