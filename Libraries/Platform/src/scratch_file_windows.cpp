#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "owner_only.hpp"
#include "scratch_file.hpp"

namespace qel::platform {

namespace {

// Names tried before giving up when others of the same name exist.
constexpr unsigned kAttempts = 64;

// Created new, owner-only from the start, and deleted by the system when
// its last handle closes.
HANDLE create_owner_only(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0,
                         static_cast<SECURITY_ATTRIBUTES*>(owner_only_access()), CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

HANDLE create_in(const wchar_t* folder) {
    const unsigned start = ::GetCurrentProcessId() ^ ::GetTickCount();
    wchar_t name[MAX_PATH + 1];
    for (unsigned i = 0; i < kAttempts; ++i) {
        // A non-zero number makes the name without creating the file.
        const unsigned number = ((start + i) & 0xFFFFu) | 1u;
        if (::GetTempFileNameW(folder, L"qel", number, name) == 0) return INVALID_HANDLE_VALUE;
        const HANDLE file = create_owner_only(name);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// The C library's tmpfile() would create its file in the root folder of the
// current drive, which ordinary users may not write to; the user's temporary
// folder is used instead.
std::FILE* open_scratch_file() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || owner_only_access() == nullptr) {
        errno = EIO;
        return nullptr;
    }
    const HANDLE file = create_in(folder);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EIO;
        return nullptr;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (descriptor == -1) {
        ::CloseHandle(file);
        errno = EIO;
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(descriptor, "w+b");
    if (stream == nullptr) ::_close(descriptor);
    return stream;
}

}  // namespace qel::platform
