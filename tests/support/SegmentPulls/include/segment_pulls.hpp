// Pulls through a Session that copy the array out of the segment the runner
// named, for tests and benchmarks that check a pull's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "session.hpp"

namespace k7m::testing {

struct PulledArray {
    client::PullReply reply;
    std::vector<std::byte> bytes;  // count × element size bytes, as the runner placed them
};

// Copies the array out of the segment that `reply` names; removes the segment
// afterwards unless told not to. Throws ProtocolError when the array does not
// fit in the segment.
std::vector<std::byte> read_segment(const client::PullReply& reply, bool remove = true);

// PULL_ARRAY_N `number` and PULL_ARRAY `index` `name`: the array copied out
// of its segment (which is removed), or no value for the reply "0".
std::optional<PulledArray> pull_n(client::Session& session, std::int32_t number);
std::optional<PulledArray> pull(client::Session& session, std::int32_t index,
                                std::string_view name);

}  // namespace k7m::testing
