// What the system-specific halves of RecordFile share: record arithmetic and
// the injected read faults of the tests; and the transfers each system does
// its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "record_file.hpp"

namespace qel::platform::detail {

// Records touched by a transfer of `bytes` (the last one possibly partial).
std::int64_t records_in(std::size_t bytes);

// Number of leading records of a read of `records` that may succeed before an
// injected fault, or `records` when no fault is due within them.
std::int64_t records_before_fault(std::int64_t records);

// The error code of the injected fault.
int injected_read_error();

// Per system. Opens the system's file at `path` with `status` for reading and
// writing, or for reading only when it cannot be written (`writable` tells
// which). Returns 0 or a positive error code.
int open_system_file(const std::string& path, OpenStatus status, std::intptr_t& file,
                     bool& writable);

// Per system. Returns 0 or a positive error code.
int close_system_file(std::intptr_t file);

// Per system. The file's length in bytes, or -1 when it cannot be told.
std::int64_t system_file_size(std::intptr_t file);

// Per system. Reads up to `bytes.size()` bytes of the system's file `file` at
// `offset`, stopping early only at the end of the file; `got` counts the bytes
// read. Returns 0 or a positive error code.
int read_at(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes, std::size_t& got);

// Per system. Writes `bytes` and then `padding` at `offset`; `put` counts the
// bytes written. Returns 0 or a positive error code.
int write_at(std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes,
             std::span<const std::byte> padding, std::size_t& put);

}  // namespace qel::platform::detail
