// One named shared-memory segment holding one pulled array for the client.
#pragma once

#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstdint>
#include <string>

namespace k7m {

// Room the segment needs beside the array for its own book-keeping.
inline constexpr std::uint64_t kSegmentOverhead = 1024;

class ArraySegment {
  public:
    // Creates the segment create-only, for its owner alone; throws on
    // failure, after removing what the failed creation made.
    ArraySegment(std::string name, std::uint64_t size);

    // Allocates the array's block. On failure the segment is removed by name
    // before the exception goes on.
    void* allocate(std::uint64_t bytes);

    // Removes the segment by name (the mapping lasts until destruction).
    void discard();

    // Offset of `block` from the start of the segment, as the client resolves it.
    std::int64_t handle_of(const void* block) const;

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    boost::interprocess::managed_shared_memory memory_;
};

}  // namespace k7m
