// The pages of a fresh segment cost about as much to zero and map as the array
// costs to copy into them. While the block is written from its start, a helper
// maps its pages from the end backwards, so that the two halves of that work
// run side by side; they meet about halfway.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace k7m {

class BlockPrefault {
  public:
    // Starts on `bytes` at `block`, which the caller is about to write whole.
    BlockPrefault(void* block, std::uint64_t bytes);
    // Stops the helper and waits for it: the block is written by then.
    ~BlockPrefault();
    BlockPrefault(const BlockPrefault&) = delete;
    BlockPrefault& operator=(const BlockPrefault&) = delete;

  private:
    std::atomic<bool> written_{false};
    std::thread helper_;
};

}  // namespace k7m
