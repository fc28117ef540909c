// On Windows the block is reserved address space: memory is committed only
// for what is touched, and handed back by release_pages().
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "lazy_block.hpp"

namespace qel::platform {
namespace {

// Bytes of [data, data + size) that are committed.
std::size_t committed_bytes(const void* data, std::size_t size) {
    std::size_t committed = 0;
    const auto* at = static_cast<const char*>(data);
    const auto* end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(at, &info, sizeof info) == 0) break;
        const auto* region_end = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        const auto* stop = region_end < end ? region_end : end;
        if (info.State == MEM_COMMIT) committed += static_cast<std::size_t>(stop - at);
        at = stop;
    }
    return committed;
}

TEST(LazyBlockWindows, CommitsOnlyWhatIsTouched) {
    constexpr std::size_t kWorkArrayBytes = 480'000'000;
    LazyBlock block(kWorkArrayBytes);
    ASSERT_NE(block.data(), nullptr);
    EXPECT_EQ(committed_bytes(block.data(), block.size()), 0u);

    auto* words = static_cast<std::int32_t*>(block.data());
    const std::size_t middle = block.size() / sizeof(std::int32_t) / 2;
    EXPECT_EQ(words[middle], 0);  // a read commits as well
    words[middle + 1] = 42;
    words[0] = 1;
    const std::size_t touched = committed_bytes(block.data(), block.size());
    EXPECT_GT(touched, 0u);
    EXPECT_LE(touched, 2u * 64 * 1024);
    EXPECT_EQ(words[middle + 1], 42);

    block.release_pages();
    EXPECT_EQ(committed_bytes(block.data(), block.size()), 0u);
    EXPECT_EQ(words[middle + 1], 0);
    EXPECT_EQ(words[0], 0);
}

}  // namespace
}  // namespace qel::platform
