#include <sys/mman.h>

#include <memory>
#include <new>

#include "array_memory.hpp"
#include "k7m/errors.hpp"

namespace k7m::detail {

namespace {

// Below this, the allocator's own memory: a block of the system costs a call.
constexpr std::uint64_t kSystemBlock = std::uint64_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

[[noreturn]] void refused(std::uint64_t bytes) {
    throw ResourceError("no memory for " + std::to_string(bytes) + " bytes of arrays");
}

// A mapping of `bytes` and a huge page more, its use starting at a huge-page
// boundary, so that the system can back all of it with huge pages.
std::shared_ptr<std::byte[]> system_block(std::uint64_t bytes) {
    const std::size_t length = static_cast<std::size_t>(bytes) + kHugePage;
    void* base =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) refused(bytes);
    void* start = base;
    std::size_t room = length;
    std::align(kHugePage, static_cast<std::size_t>(bytes), start, room);  // fits: a page more
#ifdef MADV_HUGEPAGE
    ::madvise(start, static_cast<std::size_t>(bytes), MADV_HUGEPAGE);
#endif
    return std::shared_ptr<std::byte[]>(static_cast<std::byte*>(start),
                                        [base, length](std::byte*) { ::munmap(base, length); });
}

}  // namespace

std::shared_ptr<std::byte[]> array_memory(std::uint64_t bytes) {
    if (bytes >= kSystemBlock) return system_block(bytes);
    try {
        return std::shared_ptr<std::byte[]>(new std::byte[static_cast<std::size_t>(bytes)]);
    } catch (const std::bad_alloc&) {
        refused(bytes);
    }
}

}  // namespace k7m::detail
