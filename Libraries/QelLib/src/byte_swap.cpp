// Built with loop vectorisation on (see CMakeLists.txt); on x86-64 each loop is
// also cloned for byte-shuffle instruction sets and picked at load time, since
// the baseline instruction set has no byte shuffle.
#include "byte_swap.hpp"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__ELF__)
#define QEL_SHUFFLE_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define QEL_SHUFFLE_CLONES
#endif

namespace qel::qellib {

QEL_SHUFFLE_CLONES void reverse_bytes4(std::byte* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v;
        std::memcpy(&v, data + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(data + 4 * i, &v, 4);
    }
}

QEL_SHUFFLE_CLONES void reverse_bytes8(std::byte* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v;
        std::memcpy(&v, data + 8 * i, 8);
        v = __builtin_bswap64(v);
        std::memcpy(data + 8 * i, &v, 8);
    }
}

}  // namespace qel::qellib
