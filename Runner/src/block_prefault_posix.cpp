#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <system_error>

#include "block_prefault.hpp"

namespace k7m {

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr bool kCanMapAhead = true;
#else
constexpr bool kCanMapAhead = false;
#endif

// Below this the block spans a handful of pages: the call would cost more than
// their faults.
constexpr std::uint64_t kMapFrom = std::uint64_t{64} << 10;
// Below this a thread costs more than it saves: the block is mapped at once.
constexpr std::uint64_t kHelperFrom = std::uint64_t{8} << 20;
// The helper looks whether the block is written after each piece.
constexpr std::uint64_t kPiece = std::uint64_t{2} << 20;

// Only advice: where the system refuses it the pages fault in as they are
// written. A segment's pages were all allocated when it was created, so none
// needs room here.
void map_for_writing([[maybe_unused]] std::byte* start, [[maybe_unused]] std::uint64_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::byte* const first = start - (reinterpret_cast<std::uintptr_t>(start) & (page - 1));
    (void)::madvise(first, static_cast<std::size_t>(start + bytes - first), MADV_POPULATE_WRITE);
#endif
}

void map_backwards(std::byte* block, std::uint64_t bytes, const std::atomic<bool>& written) {
    for (std::uint64_t end = bytes; end > 0 && !written.load(std::memory_order_relaxed);) {
        const std::uint64_t start = end > kPiece ? end - kPiece : 0;
        map_for_writing(block + start, end - start);
        end = start;
    }
}

}  // namespace

BlockPrefault::BlockPrefault(void* block, std::uint64_t bytes) {
    if (!kCanMapAhead || bytes < kMapFrom) return;
    if (bytes < kHelperFrom) {
        map_for_writing(static_cast<std::byte*>(block), bytes);
        return;
    }
    // The helper blocks every signal, so that a stop signal still reaches the
    // command loop's thread.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    if (::pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return;
    try {
        helper_ =
            std::thread(map_backwards, static_cast<std::byte*>(block), bytes, std::cref(written_));
    } catch (const std::system_error&) {
        // Without a thread the pages fault in as they are written.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BlockPrefault::~BlockPrefault() {
    written_.store(true, std::memory_order_relaxed);
    if (helper_.joinable()) helper_.join();
}

}  // namespace k7m
