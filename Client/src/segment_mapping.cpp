/*
 * Opens a runner's shared-memory segment by name, checks it and hands out bounds-checked views of
 * its bytes. The Mapping constructor checks the name, then opens, vets and maps the segment
 * through the helpers here, and block() cuts spans out of the mapped region. Those spans point
 * into the region, so they must not outlive the Mapping.
 */
#include "segment_mapping.hpp"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <cerrno>

#include "client_error.hpp"
#include "k7m/errors.hpp"
#include "owner_only.hpp"
#include "protocol.hpp"

namespace k7m::detail {

namespace bip = boost::interprocess;

namespace {

// Removes the segment's name when the mapping is done, whether it worked or not.
struct NameRemoval {
    const std::string& name;
    ~NameRemoval() { bip::shared_memory_object::remove(name.c_str()); }
};

bool is_lack_of_resources(const bip::interprocess_exception& e) {
    const int code = e.get_native_error();
    return code == ENOMEM || code == EMFILE || code == ENFILE || code == EAGAIN ||
           e.get_error_code() == bip::out_of_memory_error;
}

// A segment of another user, or one that others may write to, could feed
// us data that our runner never placed: a planted file or a foreign runner.
void refuse_untrusted(const bip::shared_memory_object& object, const std::string& name) {
    const std::string reason =
        qel::platform::untrusted_object_reason(object.get_mapping_handle().handle);
    if (!reason.empty()) throw client::ProtocolError("refusing segment " + name + ": " + reason);
}

bip::mapped_region map_read_only(const std::string& name) {
    try {
        const bip::shared_memory_object object(bip::open_only, name.c_str(), bip::read_only);
        // Vets the same open object that is mapped next, so a segment created anew under this name
        // in between cannot take its place.
        refuse_untrusted(object, name);
        return bip::mapped_region(object, bip::read_only);
    } catch (const bip::interprocess_exception& e) {
        const std::string reason = "cannot map segment " + name + ": " + e.what();
        if (is_lack_of_resources(e)) throw ResourceError(reason);
        throw client::ProtocolError(reason);
    }
}

}  // namespace

void refuse_untrusted_segment(const std::string& segment) {
    try {
        const bip::shared_memory_object object(bip::open_only, segment.c_str(), bip::read_only);
        refuse_untrusted(object, segment);
    } catch (const bip::interprocess_exception& e) {
        throw client::ProtocolError("cannot open segment " + segment + ": " + e.what());
    }
}

Mapping::Mapping(const std::string& segment) : segment_(segment) {
    if (!protocol::is_object_name(segment_))
        throw client::ProtocolError("not a segment name of the runner: " + segment_);
    // Declared after the name check, so a name that fails it is not removed, and before the
    // mapping, so a throw from there still removes it.
    const NameRemoval removal{segment_};
    region_ = map_read_only(segment_);
}

std::span<const std::byte> Mapping::block(std::int64_t offset, std::uint64_t length) const {
    const std::uint64_t size = region_.get_size();
    // The subtraction runs only once offset is known to be at most size, so it cannot wrap. With
    // size 100, offset 96 and length 8, 8 > 4 throws; offset 100 with length 0 gives an empty
    // span.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size ||
        length > size - static_cast<std::uint64_t>(offset))
        throw client::ProtocolError("the array does not fit in segment " + segment_);
    const auto* start = static_cast<const std::byte*>(region_.get_address()) + offset;
    return {start, static_cast<std::size_t>(length)};
}

}  // namespace k7m::detail
