// The current result file opened once for a request about many arrays (a
// directory listing, a pull of many arrays): read with the file library
// directly, beside the result library, which opens the file anew for every
// array it describes or reads. Answers as the library does: an array is
// described only when its data lies within the file, and read with the same
// routines, in the machine's byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol.hpp"

namespace k7m {

struct DirectoryEntry {
    std::int32_t number = 0;
    std::int32_t type = 0;  // element type code
    std::int32_t count = 0;
};

// Where one array of a pull of many goes in their block: an offset from the
// block's start, or kNotPlaced (an array the file lacks, with type and count
// 0, or one that has no elements to deliver).
struct Placement {
    DirectoryEntry entry;
    std::int64_t offset = protocol::kNotPlaced;
};

class DirectReader {
  public:
    // Opens `path` read-only; opened() tells whether it could.
    explicit DirectReader(const std::string& path);
    ~DirectReader();
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    bool opened() const { return opened_; }
    // The highest array number the file's header names (0 when unknown), at
    // most as many as the file has room for directory entries.
    std::int32_t highest() const { return highest_; }
    // The array `number` as the directory describes it; none when the file
    // holds no such array or its data does not lie within the file as it was
    // when opened (one look at its length per request: an array cut off
    // later fails its read instead).
    std::optional<DirectoryEntry> describe(std::int32_t number) const;
    // Whether the directory describes array `number` with elements whose data
    // lie beyond the file's end (as it was when opened).
    bool cut_off(std::int32_t number) const;
    // Reads the elements of a described integer, real or double array into
    // `into` (room for entry.count elements); false when the read fails.
    bool read(const DirectoryEntry& entry, void* into) const;

  private:
    bool opened_ = false;
    std::int32_t highest_ = 0;
    std::int64_t bytes_ = 0;  // the file's length when opened
};

}  // namespace k7m
