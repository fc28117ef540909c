#include <windows.h>

#include "file_mapping.hpp"
#include "k7m/errors.hpp"

namespace k7m::detail {

namespace {

[[noreturn]] void refused(const std::string& path) {
    throw ResourceError(path + ": the file cannot be mapped (Windows error " +
                        std::to_string(::GetLastError()) + ")");
}

}  // namespace

FileMapping::FileMapping(const std::string& path) {
    // Shared like the reader's own handle: others may still write, rename or delete.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) refused(path);
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(file, &length)) {
        ::CloseHandle(file);
        refused(path);
    }
    size_ = static_cast<std::size_t>(length.QuadPart);
    if (size_ > 0) {
        handle_ = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        ::CloseHandle(file);
        if (handle_ == nullptr) refused(path);
        start_ = static_cast<const std::byte*>(::MapViewOfFile(handle_, FILE_MAP_READ, 0, 0, 0));
        if (start_ == nullptr) {
            ::CloseHandle(handle_);
            refused(path);
        }
    } else {
        ::CloseHandle(file);
    }
}

FileMapping::~FileMapping() {
    if (start_ != nullptr) ::UnmapViewOfFile(start_);
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

}  // namespace k7m::detail
