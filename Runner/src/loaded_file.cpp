#include "loaded_file.hpp"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace k7m {

#if !defined(_WIN32)

std::string loaded_file_of(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

#else

// The Windows side (GetModuleHandleEx with the address, GetModuleFileName)
// belongs to the Windows port; without it the message names no linked file.
std::string loaded_file_of(const void*) {
    return {};
}

#endif

}  // namespace k7m
