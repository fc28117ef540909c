// A read-only mapping of one shared-memory segment in which the runner placed
// pulled arrays. The segment's name is removed as soon as it is mapped (or
// fails to be), so nothing is left in the shared folder however the client
// ends; the memory lives as long as the mapping.
#pragma once

#include <boost/interprocess/mapped_region.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace k7m::detail {

// Throws client::ProtocolError when the segment called `segment` cannot be
// opened, belongs to another user or others may write to it: a planted file
// or another user's runner must not feed a client data.
void refuse_untrusted_segment(const std::string& segment);

class Mapping {
  public:
    // Maps the segment called `segment`. Throws client::ProtocolError when
    // the name is not one of a runner's, the segment cannot be opened, or it
    // belongs to another user or others may write to it, and
    // ResourceError when the system refuses the mapping (memory, descriptors,
    // the process's number of mappings): calls after that may work again.
    explicit Mapping(const std::string& segment);
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const std::string& segment() const { return segment_; }
    // The `length` bytes at `offset`; throws client::ProtocolError when they
    // do not lie inside the segment.
    std::span<const std::byte> block(std::int64_t offset, std::uint64_t length) const;

  private:
    std::string segment_;
    boost::interprocess::mapped_region region_;
};

}  // namespace k7m::detail
