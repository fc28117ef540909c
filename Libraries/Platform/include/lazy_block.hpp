// A large block of memory that costs nothing until its pages are touched, and
// that can hand its pages back so they read as zero again.
#pragma once

#include <cstddef>

namespace qel::platform {

class LazyBlock {
  public:
    // Reserves `bytes` (page-aligned, zero-filled on first touch). A failed
    // reservation leaves an empty block (data() null, size() 0).
    explicit LazyBlock(std::size_t bytes);
    ~LazyBlock();
    LazyBlock(const LazyBlock&) = delete;
    LazyBlock& operator=(const LazyBlock&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Gives every page back to the system: afterwards the whole block reads as
    // zeros, exactly as if zeros had been written, without touching it.
    void release_pages();

    // Asks the system to back the block with large pages where it can: fewer
    // pages to commit and to hand back. Contents and size are unchanged; where
    // the system has no such pages this does nothing.
    void prefer_large_pages();

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace qel::platform
