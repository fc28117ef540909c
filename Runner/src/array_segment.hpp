// One named shared-memory segment holding pulled arrays for the client. Where
// the system lets an object in use be renamed, it is built under a pending
// name drawn for it and takes its own name only by publish(), just before the
// reply names it: a runner that dies while it fills the segment leaves it
// under a name its client can find (by the runner's process id) and removes.
#pragma once

#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstdint>
#include <string>

namespace k7m {

// Room the segment needs beside the array for its own book-keeping.
inline constexpr std::uint64_t kSegmentOverhead = 1024;

class ArraySegment {
  public:
    // Creates the segment `name` create-only, for its owner alone (under a
    // pending name until published); throws on failure, after removing what
    // the failed creation made (an interprocess_exception with
    // already_exists_error when the name was taken).
    ArraySegment(std::string name, std::uint64_t size);

    // Allocates the array's block. On failure the segment is removed by name
    // before the exception goes on.
    void* allocate(std::uint64_t bytes);

    // Gives the segment its own name, under which the client opens it.
    void publish();

    // Removes the segment by its current name (the mapping lasts until
    // destruction).
    void discard();

    // Offset of `block` from the start of the segment, as the client resolves it.
    std::int64_t handle_of(const void* block) const;

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return memory_.get_size(); }

  private:
    std::string name_;
    std::string created_as_;  // the name it has until publish()
    boost::interprocess::managed_shared_memory memory_;
};

}  // namespace k7m
