/*
 * Sends a pull command through a session and copies the array it yields out of shared memory. Both
 * pull functions only build the command line; fetch passes the reply on to read_segment, which
 * maps the segment, checks the range, copies and then removes it.
 */
#include "segment_pulls.hpp"

#include <boost/interprocess/managed_shared_memory.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "client_error.hpp"
#include "protocol.hpp"
#include "qelutility_mod.h"
#include "segment_mapping.hpp"

namespace k7m::testing {

namespace bip = boost::interprocess;

namespace {

std::optional<PulledArray> fetch(client::Session& session, std::string_view command_line) {
    auto reply = session.pull_reply(command_line);
    if (!reply) return std::nullopt;
    PulledArray array{*reply, read_segment(*reply)};
    return array;
}

}  // namespace

std::vector<std::byte> read_segment(const client::PullReply& reply, bool remove) {
    std::vector<std::byte> bytes;
    detail::refuse_untrusted_segment(reply.segment);
    {
        bip::managed_shared_memory segment(bip::open_read_only, reply.segment.c_str());
        const std::uint64_t length =
            static_cast<std::uint64_t>(reply.count) *
            static_cast<std::uint64_t>(qel_pulled_element_bytes(reply.type));
        // The handle is used as an offset: 64 with three 8-byte elements needs 88 bytes. A
        // negative one is rejected before the cast would make it huge.
        if (reply.handle < 0 ||
            static_cast<std::uint64_t>(reply.handle) + length > segment.get_size())
            throw client::ProtocolError("the array does not fit in segment " + reply.segment);
        const auto* block =
            static_cast<const std::byte*>(segment.get_address_from_handle(reply.handle));
        bytes.assign(block, block + length);
    }
    // The mapping has closed with the block above, which matters where a mapped segment cannot be
    // removed; the bytes returned are a copy.
    if (remove) bip::shared_memory_object::remove(reply.segment.c_str());
    return bytes;
}

std::optional<PulledArray> pull_n(client::Session& session, std::int32_t number) {
    return fetch(session, protocol::command(protocol::kPullArrayN, number));
}

std::optional<PulledArray> pull(client::Session& session, std::int32_t index,
                                std::string_view name) {
    return fetch(session, protocol::command(protocol::kPullArray, index, name));
}

}  // namespace k7m::testing
