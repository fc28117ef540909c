/*
 * Writes to the first, middle and last word of a 64 MiB block, releases its pages, then expects
 * zeros there and a block that still takes writes.
 */
#include "lazy_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace qel::platform {
namespace {

TEST(LazyBlock, ReleasedPagesReadAsZero) {
    LazyBlock block(64u << 20);
    ASSERT_NE(block.data(), nullptr);
    auto* words = static_cast<std::int32_t*>(block.data());
    const std::size_t n = block.size() / sizeof(std::int32_t);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(words) % 8, 0u);
    // Non-zero values, since zeros would pass even if nothing were released.
    words[0] = 7;
    words[n / 2] = -1;
    words[n - 1] = 3;
    block.release_pages();
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[n / 2], 0);
    EXPECT_EQ(words[n - 1], 0);
    words[1] = 5;  // still usable afterwards
    EXPECT_EQ(words[1], 5);
}

}  // namespace
}  // namespace qel::platform
