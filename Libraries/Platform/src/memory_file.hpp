// Result files held in memory and reached by name: a unit connected to such a
// name reads and writes the memory through the same RecordFile as a file on
// disk, so everything above the platform layer runs unchanged on it. Made for
// callers that have the bytes already (a fuzzer's input, a test's fixture) and
// would otherwise write them to disk only to have them read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qel::platform {

// Largest size a memory file may grow to by writes unless told otherwise: a
// write at an offset read from a damaged file must not claim unbounded memory.
inline constexpr std::size_t kMaxMemoryFileBytes = std::size_t{1} << 30;

// One file's bytes. Shared by the registry and the units connected to it.
struct MemoryFile {
    std::vector<std::byte> bytes;
    std::size_t max_bytes = kMaxMemoryFileBytes;

    // As the system's pread: copies what lies at `offset`, stopping at the end.
    std::size_t read_at(std::uint64_t offset, std::span<std::byte> out) const;
    // Writes `data` then `padding` at `offset`, growing the file as needed.
    // Returns 0, or a positive error code (EFBIG) past max_bytes.
    int write_at(std::uint64_t offset, std::span<const std::byte> data,
                 std::span<const std::byte> padding);
};

// Serves a copy of `bytes` under `name` from now on, in place of any file of
// that name (on disk or in memory). Units connected earlier keep what they had.
// Writes may grow the file up to `max_bytes`, as a disk may fill up.
void put_memory_file(const std::string& name, std::span<const std::byte> bytes,
                     std::size_t max_bytes = kMaxMemoryFileBytes);

// The memory file served under `name`, or null when there is none.
std::shared_ptr<MemoryFile> find_memory_file(const std::string& name);

// Stops serving `name` from memory; units connected to it keep their bytes.
void remove_memory_file(const std::string& name);

}  // namespace qel::platform
