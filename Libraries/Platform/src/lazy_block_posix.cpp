#include <sys/mman.h>

#include <cstring>

#include "lazy_block.hpp"

namespace qel::platform {

LazyBlock::LazyBlock(std::size_t bytes) {
    if (bytes == 0) return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    data_ = p;
    size_ = bytes;
}

LazyBlock::~LazyBlock() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

void LazyBlock::release_pages() {
    if (data_ == nullptr) return;
    // Private anonymous pages read as zero after MADV_DONTNEED. Should the advice
    // be refused, zeroing by hand keeps the promised contents.
    if (::madvise(data_, size_, MADV_DONTNEED) != 0) std::memset(data_, 0, size_);
}

void LazyBlock::prefer_large_pages() {
    if (data_ == nullptr) return;
    // Only advice: a refusal leaves ordinary pages, which behave the same.
    (void)::madvise(data_, size_, MADV_HUGEPAGE);
}

}  // namespace qel::platform
