#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "record_file.hpp"
#include "record_file_detail.hpp"

namespace qel::platform {
namespace {

// Largest transfer handed to one ReadFile or WriteFile call.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// The positive error codes of this interface are those of the C library.
int error_code(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_NOACCESS:
            return EFAULT;
        default:
            return EIO;
    }
}

DWORD disposition(OpenStatus status) {
    switch (status) {
        case OpenStatus::Old:
            return OPEN_EXISTING;
        case OpenStatus::New:
            return CREATE_NEW;
        case OpenStatus::Unknown:
            return OPEN_ALWAYS;
    }
    return OPEN_EXISTING;
}

HANDLE open_file(const std::string& path, DWORD access, OpenStatus status) {
    // Shared like a POSIX descriptor: others may read, write, rename or delete
    // the file while it is open here. The handle is not inherited by children.
    return ::CreateFileA(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition(status), FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// Memory that is reserved and committed on first touch (the work array) is
// not committed by the system when a read fills it: touching one byte of each
// page from here commits them before the read is tried again.
void touch_pages(std::span<std::byte> bytes) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    volatile const std::byte* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); i += page) (void)p[i];
    if (!bytes.empty()) (void)p[bytes.size() - 1];
}

// Reads up to `bytes.size()` bytes at `offset`; stops early only at the end
// of the file. Returns 0 or a Windows error; `got` counts the bytes read.
DWORD read_system(HANDLE file, std::uint64_t offset, std::span<std::byte> bytes, std::size_t& got) {
    got = 0;
    bool touched = false;
    while (got < bytes.size()) {
        const std::size_t want = std::min(bytes.size() - got, kMaxChunk);
        OVERLAPPED where = at_offset(offset + got);
        DWORD n = 0;
        if (!::ReadFile(file, bytes.data() + got, static_cast<DWORD>(want), &n, &where)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;
            if (error == ERROR_NOACCESS && !touched) {
                touch_pages(bytes.subspan(got));
                touched = true;
                continue;
            }
            return error;
        }
        if (n == 0) return 0;
        got += n;
    }
    return 0;
}

DWORD write_system(HANDLE file, std::uint64_t offset, std::span<const std::byte> bytes,
                   std::size_t& put) {
    put = 0;
    while (put < bytes.size()) {
        const std::size_t want = std::min(bytes.size() - put, kMaxChunk);
        OVERLAPPED where = at_offset(offset + put);
        DWORD n = 0;
        if (!::WriteFile(file, bytes.data() + put, static_cast<DWORD>(want), &n, &where))
            return ::GetLastError();
        if (n == 0) return ERROR_WRITE_FAULT;
        put += n;
    }
    return 0;
}

HANDLE handle_of(std::intptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

}  // namespace

namespace detail {

int open_system_file(const std::string& path, OpenStatus status, std::intptr_t& file,
                     bool& writable) {
    HANDLE handle = open_file(path, GENERIC_READ | GENERIC_WRITE, status);
    writable = handle != INVALID_HANDLE_VALUE;
    if (!writable && status != OpenStatus::New) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
            handle = open_file(path, GENERIC_READ, status);
        else
            ::SetLastError(error);
    }
    if (handle == INVALID_HANDLE_VALUE) return error_code(::GetLastError());
    file = reinterpret_cast<std::intptr_t>(handle);
    return 0;
}

int read_at(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes,
            std::size_t& got) {
    const DWORD error = read_system(handle_of(file), offset, bytes, got);
    return error != 0 ? error_code(error) : 0;
}

int write_at(std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes,
             std::span<const std::byte> padding, std::size_t& put) {
    DWORD error = write_system(handle_of(file), offset, bytes, put);
    if (error == 0 && !padding.empty()) {
        std::size_t padded = 0;
        error = write_system(handle_of(file), offset + bytes.size(), padding, padded);
        put += padded;
    }
    return error != 0 ? error_code(error) : 0;
}

int close_system_file(std::intptr_t file) {
    return ::CloseHandle(handle_of(file)) ? 0 : error_code(::GetLastError());
}

std::int64_t system_file_size(std::intptr_t file) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_of(file), &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

}  // namespace detail

}  // namespace qel::platform
