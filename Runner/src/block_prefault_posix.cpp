#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <functional>
#include <system_error>

#include "block_prefault.hpp"
#include "page_prefault.hpp"

namespace k7m {

namespace {

namespace platform = qel::platform;

// Below this a thread costs more than it saves: the block is mapped at once.
constexpr std::uint64_t kHelperFrom = std::uint64_t{8} << 20;
// The helper looks whether the block is written after each piece.
constexpr std::uint64_t kPiece = std::uint64_t{2} << 20;

void map_backwards(std::byte* block, std::uint64_t bytes, const std::atomic<bool>& written) {
    for (std::uint64_t end = bytes; end > 0 && !written.load(std::memory_order_relaxed);) {
        const std::uint64_t start = end > kPiece ? end - kPiece : 0;
        platform::prefault_pages(block + start, static_cast<std::size_t>(end - start),
                                 platform::PageUse::write);
        end = start;
    }
}

}  // namespace

BlockPrefault::BlockPrefault(void* block, std::uint64_t bytes) {
    if (!platform::kCanPrefault) return;
    if (bytes < kHelperFrom) {
        platform::prefault_pages(block, static_cast<std::size_t>(bytes), platform::PageUse::write);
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
