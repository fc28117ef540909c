#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lazy_block.hpp"

namespace qel::platform {
namespace {

// Pages are committed in steps of this many bytes around the one touched, so
// that filling a block from its start costs one fault per step, not per page.
constexpr std::uintptr_t kCommitStep = 64 * 1024;

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The reserved blocks, and the one exception handler that commits their pages
// when they are first touched.
struct Reservations {
    std::mutex lock;
    std::vector<Range> ranges;
    void* handler = nullptr;
};

Reservations& reservations() {
    static Reservations state;
    return state;
}

bool commit_around(std::uintptr_t address) {
    Reservations& r = reservations();
    std::lock_guard guard(r.lock);
    for (const Range& range : r.ranges) {
        if (address < range.begin || address >= range.end) continue;
        const std::uintptr_t first =
            range.begin + (address - range.begin) / kCommitStep * kCommitStep;
        const std::uintptr_t last = std::min(first + kCommitStep, range.end);
        return ::VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_COMMIT,
                              PAGE_READWRITE) != nullptr;
    }
    return false;
}

LONG CALLBACK commit_on_touch(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& e = *info->ExceptionRecord;
    if (e.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    // A failed commit (the system's commit limit reached) is left to the
    // usual handling of the access violation, like an out-of-memory fault.
    return commit_around(static_cast<std::uintptr_t>(e.ExceptionInformation[1]))
               ? EXCEPTION_CONTINUE_EXECUTION
               : EXCEPTION_CONTINUE_SEARCH;
}

void add_range(Range range) {
    Reservations& r = reservations();
    std::lock_guard guard(r.lock);
    r.ranges.push_back(range);
    if (r.handler == nullptr) r.handler = ::AddVectoredExceptionHandler(1, commit_on_touch);
}

void remove_range(std::uintptr_t begin) {
    Reservations& r = reservations();
    std::lock_guard guard(r.lock);
    std::erase_if(r.ranges, [begin](const Range& range) { return range.begin == begin; });
    if (r.ranges.empty() && r.handler != nullptr) {
        ::RemoveVectoredExceptionHandler(r.handler);
        r.handler = nullptr;
    }
}

}  // namespace

// The address space is reserved at once; memory is committed (charged to the
// system's commit limit) only for the steps that are touched.
LazyBlock::LazyBlock(std::size_t bytes) {
    if (bytes == 0) return;
    void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (p == nullptr) return;
    data_ = p;
    size_ = bytes;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    add_range({begin, begin + bytes});
}

LazyBlock::~LazyBlock() {
    if (data_ == nullptr) return;
    remove_range(reinterpret_cast<std::uintptr_t>(data_));
    ::VirtualFree(data_, 0, MEM_RELEASE);
}

void LazyBlock::release_pages() {
    if (data_ == nullptr) return;
    // Decommitted pages are reserved again and read as zero once recommitted.
    ::VirtualFree(data_, size_, MEM_DECOMMIT);
}

void LazyBlock::prefer_large_pages() {
    // Large pages are committed in full and need a privilege: the reserved
    // block keeps its ordinary pages.
}

}  // namespace qel::platform
