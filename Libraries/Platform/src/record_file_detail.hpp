// What the system-specific halves of RecordFile share: record arithmetic and
// the injected read faults of the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::platform::detail {

// Records touched by a transfer of `bytes` (the last one possibly partial).
std::int64_t records_in(std::size_t bytes);

// Number of leading records of a read of `records` that may succeed before an
// injected fault, or `records` when no fault is due within them.
std::int64_t records_before_fault(std::int64_t records);

// The error code of the injected fault.
int injected_read_error();

}  // namespace qel::platform::detail
