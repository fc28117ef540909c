#include "block_prefault.hpp"

namespace k7m {

// Pages are mapped as they are first written.
BlockPrefault::BlockPrefault(void*, std::uint64_t) {}

BlockPrefault::~BlockPrefault() = default;

}  // namespace k7m
