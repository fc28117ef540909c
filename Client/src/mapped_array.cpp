/*
 * Pulls one array and exposes its bytes directly in the runner's shared memory segment, which a
 * MappedArray owns from construction until it removes it.
 */
#include "mapped_array.hpp"

#include <boost/interprocess/shared_memory_object.hpp>
#include <string>

#include "client_error.hpp"

namespace k7m::client {

namespace bip = boost::interprocess;

MappedArray::MappedArray(PullReply reply) : reply_(std::move(reply)) {
    try {
        segment_.emplace(bip::open_read_only, reply_.segment.c_str());
        const std::uint64_t length =
            static_cast<std::uint64_t>(reply_.count) * element_size(reply_.type);
        // The sign is tested first because a negative handle would turn into a huge unsigned
        // number. An array may end exactly at the segment's end: handle 100 plus 50 bytes fits a
        // size of 150.
        if (reply_.handle < 0 ||
            static_cast<std::uint64_t>(reply_.handle) + length > segment_->get_size())
            throw ProtocolError("the array does not fit in segment " + reply_.segment);
        const auto* block =
            static_cast<const std::byte*>(segment_->get_address_from_handle(reply_.handle));
        bytes_ = {block, static_cast<std::size_t>(length)};
    } catch (...) {
        // The destructor does not run when a constructor throws, so the segment is unmapped and
        // removed here.
        segment_.reset();
        bip::shared_memory_object::remove(reply_.segment.c_str());
        throw;
    }
}

MappedArray::~MappedArray() {
    segment_.reset();
    bip::shared_memory_object::remove(reply_.segment.c_str());
}

std::optional<MappedArray> pull_mapped(Session& session, std::int32_t number) {
    auto reply = session.pull_reply("PULL_ARRAY_N " + std::to_string(number));
    if (!reply) return std::nullopt;
    // Built in place because a MappedArray can be neither copied nor moved.
    return std::optional<MappedArray>(std::in_place, std::move(*reply));
}

}  // namespace k7m::client
