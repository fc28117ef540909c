/*
 * Asks dladdr which loaded object contains the address; failure gives an empty string.
 */
#include <dlfcn.h>

#include "loaded_file.hpp"

namespace k7m {

std::string loaded_file_of(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace k7m
