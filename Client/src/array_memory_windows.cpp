#include <new>

#include "array_memory.hpp"
#include "k7m/errors.hpp"

namespace k7m::detail {

std::shared_ptr<std::byte[]> array_memory(std::uint64_t bytes) {
    try {
        return std::shared_ptr<std::byte[]>(new std::byte[static_cast<std::size_t>(bytes)]);
    } catch (const std::bad_alloc&) {
        throw ResourceError("no memory for " + std::to_string(bytes) + " bytes of arrays");
    }
}

}  // namespace k7m::detail
