#include "array_segment.hpp"

#include <boost/interprocess/shared_memory_object.hpp>

namespace k7m {

namespace bip = boost::interprocess;

ArraySegment::ArraySegment(std::string name, std::uint64_t size)
    : name_(std::move(name)),
      memory_(bip::create_only, name_.c_str(), static_cast<std::size_t>(size)) {}

void* ArraySegment::allocate(std::uint64_t bytes) {
    try {
        return memory_.allocate(static_cast<std::size_t>(bytes));
    } catch (...) {
        bip::shared_memory_object::remove(name_.c_str());
        throw;
    }
}

std::int64_t ArraySegment::handle_of(const void* block) const {
    return static_cast<std::int64_t>(memory_.get_handle_from_address(block));
}

}  // namespace k7m
