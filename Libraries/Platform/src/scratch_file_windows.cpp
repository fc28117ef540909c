#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "scratch_file.hpp"

namespace qel::platform {

// The C library's tmpfile() would create its file in the root folder of the
// current drive, which ordinary users may not write to; the user's temporary
// folder is used instead, and the file is deleted on close ("D").
std::FILE* open_scratch_file() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"qel", 0, name) == 0) {
        errno = EIO;
        return nullptr;
    }
    std::FILE* file = ::_wfopen(name, L"w+bD");
    if (file == nullptr) ::DeleteFileW(name);
    return file;
}

}  // namespace qel::platform
