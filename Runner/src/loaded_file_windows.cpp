#include <windows.h>

#include <filesystem>
#include <string>

#include "loaded_file.hpp"

namespace k7m {

std::string loaded_file_of(const void* address) {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT: only asking, the module stays loaded by whoever loaded it.
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!::GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module)) return {};
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);  // cut off: try a longer buffer
    }
    return std::filesystem::path(name).generic_string();
}

}  // namespace k7m
