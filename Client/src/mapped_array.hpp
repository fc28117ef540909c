// A pulled array read in place: the runner's segment stays mapped while the
// object lives, so a large array is never copied into the client's memory.
#pragma once

#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "session.hpp"

namespace k7m::client {

class MappedArray {
  public:
    // Maps the segment that `reply` names, read-only. Throws ProtocolError when
    // the array does not lie inside it; the segment is removed in every case.
    explicit MappedArray(PullReply reply);
    // Unmaps the segment and removes it from the shared directory.
    ~MappedArray();
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;

    const PullReply& reply() const { return reply_; }
    // count × element size bytes in the machine's byte order.
    std::span<const std::byte> bytes() const { return bytes_; }

  private:
    PullReply reply_;
    std::optional<boost::interprocess::managed_shared_memory> segment_;
    std::span<const std::byte> bytes_;
};

// Pulls the array with QEL number `number` and maps it; no value when the
// runner answers "0".
std::optional<MappedArray> pull_mapped(Session& session, std::int32_t number);

}  // namespace k7m::client
