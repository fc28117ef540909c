/*
 * Turns a pull reply into a read-only span over the array's bytes. The name in the reply is
 * checked before anything else, because mapping and removal both act on whatever name they are
 * given. Once the segment is mapped, the array's length and offset are tested against the region's
 * size, and the span is formed last, pointing into memory that region_ keeps mapped.
 */
#include "segment_view.hpp"

#include <boost/interprocess/shared_memory_object.hpp>
#include <utility>

#include "client_error.hpp"

namespace k7m::python {

namespace bip = boost::interprocess;

namespace {

// Removes the segment's name when the mapping is done, whether it worked or not.
struct NameRemoval {
    const std::string& name;
    ~NameRemoval() { bip::shared_memory_object::remove(name.c_str()); }
};

bip::mapped_region map_read_only(const std::string& name) {
    try {
        const bip::shared_memory_object object(bip::open_only, name.c_str(), bip::read_only);
        return bip::mapped_region(object, bip::read_only);
    } catch (const bip::interprocess_exception& e) {
        throw client::ProtocolError("cannot map segment " + name + ": " + e.what());
    }
}

}  // namespace

bool is_runner_object_name(std::string_view name) {
    constexpr std::string_view prefix = "K7M_";
    if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = name[prefix.size() + i];
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (hyphen_place ? c != '-' : !hex) return false;
    }
    return true;
}

SegmentView::SegmentView(const client::PullReply& reply)
    : type_(reply.type), count_(reply.count), segment_(reply.segment) {
    if (!is_runner_object_name(segment_))
        throw client::ProtocolError("not a segment name of the runner: " + segment_);
    {
        // In a block of its own, so the name goes right after the mapping attempt, before the
        // checks below can throw.
        const NameRemoval removal{segment_};
        region_ = map_read_only(segment_);
    }
    // With 4-byte elements a count of -1 becomes a huge length, which the fit check turns away.
    const std::uint64_t length = static_cast<std::uint64_t>(count_) * client::element_size(type_);
    if (length == 0)
        throw client::ProtocolError("a pull reply without data: type " + std::to_string(type_) +
                                    ", count " + std::to_string(count_));
    // Subtracting avoids a sum that could wrap: in a 4096-byte region, handle 4000 leaves 96
    // bytes, so length 200 fails.
    if (reply.handle < 0 || static_cast<std::uint64_t>(reply.handle) > region_.get_size() ||
        length > region_.get_size() - static_cast<std::uint64_t>(reply.handle))
        throw client::ProtocolError("the array does not fit in segment " + segment_);
    const auto* start = static_cast<const std::byte*>(region_.get_address()) + reply.handle;
    bytes_ = std::span<const std::byte>(start, static_cast<std::size_t>(length));
}

}  // namespace k7m::python
