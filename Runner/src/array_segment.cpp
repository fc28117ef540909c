#include "array_segment.hpp"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "owner_only_objects.hpp"
#include "segment_naming.hpp"

namespace k7m {

namespace bip = boost::interprocess;

namespace {

// A creation that fails after the object was made (a shared directory too full
// for the segment's size) would leave an unusable object behind; only an
// object that existed before belongs to someone else.
bip::managed_shared_memory create_segment(const std::string& name, std::uint64_t size) {
    try {
        return bip::managed_shared_memory(bip::create_only, name.c_str(),
                                          static_cast<std::size_t>(size), nullptr,
                                          owner_only_permissions());
    } catch (const bip::interprocess_exception& e) {
        if (e.get_error_code() != bip::already_exists_error)
            bip::shared_memory_object::remove(name.c_str());
        throw;
    }
}

}  // namespace

ArraySegment::ArraySegment(std::string name, std::uint64_t size)
    : name_(std::move(name)),
      created_as_(building_name(name_)),
      memory_(create_segment(created_as_, size)) {}

void* ArraySegment::allocate(std::uint64_t bytes) {
    try {
        return memory_.allocate(static_cast<std::size_t>(bytes));
    } catch (...) {
        bip::shared_memory_object::remove(created_as_.c_str());
        throw;
    }
}

void ArraySegment::publish() {
    if (created_as_ == name_) return;
    try {
        rename_segment(created_as_, name_);
    } catch (...) {
        bip::shared_memory_object::remove(created_as_.c_str());
        throw;
    }
    created_as_ = name_;
}

void ArraySegment::discard() {
    bip::shared_memory_object::remove(created_as_.c_str());
}

std::int64_t ArraySegment::handle_of(const void* block) const {
    return static_cast<std::int64_t>(memory_.get_handle_from_address(block));
}

}  // namespace k7m
