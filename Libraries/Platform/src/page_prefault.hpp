// Mapping the pages of a large shared block in one system call instead of one
// fault per page: for an array of hundreds of MiB the faults cost about as
// much as copying the data.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qel::platform {

enum class PageUse { read, write };

// Whether prefault_pages does anything on this system.
#if defined(__linux__) && defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
inline constexpr bool kCanPrefault = true;
#else
inline constexpr bool kCanPrefault = false;
#endif

// Below this a block spans a handful of pages; the extra call would cost more
// than their faults.
inline constexpr std::size_t kPrefaultFrom = std::size_t{64} << 10;

// Maps the pages of `bytes` at `start` for `use`. Only advice: where the system
// lacks or refuses it the pages fault in one by one as before. Shared-memory
// segments are fully allocated on creation, so no page needs room here.
inline void prefault_pages([[maybe_unused]] const void* start, std::size_t bytes,
                           [[maybe_unused]] PageUse use) {
    if (!kCanPrefault || bytes < kPrefaultFrom) return;
#if defined(__linux__) && defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(start) + bytes;
    (void)::madvise(reinterpret_cast<void*>(from), to - from,
                    use == PageUse::write ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
#endif
}

}  // namespace qel::platform
