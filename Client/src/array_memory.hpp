// Memory of its own for the arrays an in-process File reads: not cleared
// (a read fills it whole). A big block is asked of the system directly, and
// on Linux in huge pages where the system lends them on request, as numpy
// does for its own arrays: a read into it then costs a page fault per 2 MiB
// instead of per 4 KiB, and its release is as cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace k7m::detail {

// Throws ResourceError when the system refuses.
std::shared_ptr<std::byte[]> array_memory(std::uint64_t bytes);

}  // namespace k7m::detail
