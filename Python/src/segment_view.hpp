// A read-only mapping of the shared-memory segment in which the runner placed
// one pulled array. The segment's name is removed as soon as it is mapped, so
// nothing is left in the shared directory however the process ends; the
// memory itself lives as long as this object.
#pragma once

#include <boost/interprocess/mapped_region.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "session.hpp"

namespace k7m::python {

class SegmentView {
  public:
    // Maps the segment that `reply` names and checks that the array lies
    // inside it. Throws client::ProtocolError when the reply names no segment
    // of a runner, the segment cannot be mapped or the array does not fit.
    explicit SegmentView(const client::PullReply& reply);
    SegmentView(const SegmentView&) = delete;
    SegmentView& operator=(const SegmentView&) = delete;

    std::span<const std::byte> bytes() const { return bytes_; }
    std::int32_t type() const { return type_; }
    std::int32_t count() const { return count_; }
    const std::string& segment() const { return segment_; }

  private:
    boost::interprocess::mapped_region region_;
    std::span<const std::byte> bytes_;
    std::int32_t type_ = 0;
    std::int32_t count_ = 0;
    std::string segment_;
};

// True for "K7M_" followed by the 36 characters of a UUID's text: the form of
// a runner's base name and of its segment names, and the only names this
// package removes.
bool is_runner_object_name(std::string_view name);

}  // namespace k7m::python
