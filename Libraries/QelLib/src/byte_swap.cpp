// Built with loop vectorisation on (see CMakeLists.txt); on x86-64 each loop is
// also cloned for byte-shuffle instruction sets and picked at load time, since
// the baseline instruction set has no byte shuffle.
#include "byte_swap.hpp"

#include <cstdint>
#include <cstring>

// ThreadSanitizer instruments the choice made at load time too, which then
// runs before the sanitizer is ready and crashes: its builds take the plain loops.
#if defined(__SANITIZE_THREAD__)
#define QEL_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QEL_THREAD_SANITIZER
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && !defined(QEL_THREAD_SANITIZER)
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
