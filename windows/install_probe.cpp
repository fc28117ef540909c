// install_probe: what Windows itself reports of an installed k7m, for the
// installer's tests (windows/installer-test.sh).
//   install_probe version FILE...  each file's version resource, as lines
//                                  "FILE: Key=Value" of its string table
//   install_probe access FOLDER    the folder's owner and access list in the
//                                  security descriptor language (SDDL)
//   install_probe describe SDDL    the same of a descriptor given as SDDL, as
//                                  the system reads it (its canonical text)
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring widened(const char* text) {
    // Given -1 as length, the call counts the terminating null too: "abc" yields 4, and the resize
    // below cuts the string back to 3. CP_ACP matches the narrow arguments of main.
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

// The strings of the resource's first translation.
bool print_version(const char* file) {
    const std::wstring path = widened(file);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    // A size of 0 already means failure, so the second call is made only with a real buffer.
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        std::fprintf(stderr, "install_probe: %s has no version resource (error %lu)\n", file,
                     ::GetLastError());
        return false;
    }
    struct Translation {
        WORD language;
        WORD code_page;
    };
    // Will point into `block`, as the values below do; nothing here is freed separately, and
    // `block` must outlive them.
    Translation* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        std::fprintf(stderr, "install_probe: %s names no translation\n", file);
        return false;
    }
    // The path takes 16 characters of prefix, 8 hex digits, a backslash and the null, 26 in all.
    // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\.
    wchar_t table[32];
    std::swprintf(table, 32, L"\\StringFileInfo\\%04x%04x\\", translation->language,
                  translation->code_page);
    for (const wchar_t* key : {L"ProductName", L"ProductVersion", L"FileVersion",
                               L"FileDescription", L"LegalCopyright", L"OriginalFilename"}) {
        wchar_t* value = nullptr;
        // A key the resource lacks is left out of the output and does not make the file fail.
        if (!::VerQueryValueW(block.data(), (std::wstring(table) + key).c_str(),
                              reinterpret_cast<void**>(&value), &length))
            continue;
        // With length 0 the pointer is not relied on, and the key is printed with an empty value.
        std::printf("%s: %ls=%ls\n", file, key, length == 0 ? L"" : value);
    }
    return true;
}

// Prints the owner and access list of `descriptor` and frees it.
bool print_descriptor(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    // Only owner and access list are asked for, so a group or audit list in a descriptor given as
    // SDDL does not show. Both commands end here, which makes their texts comparable.
    const bool converted = ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
        nullptr);
    ::LocalFree(descriptor);
    // The descriptor has been released by now on either path; only the text remains to be freed.
    if (!converted) {
        std::fprintf(stderr, "install_probe: no text for the descriptor (error %lu)\n",
                     ::GetLastError());
        return false;
    }
    std::printf("%ls\n", text);
    ::LocalFree(text);
    return true;
}

bool print_access(const char* folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // This function returns its error code directly, so GetLastError is not consulted. The
    // descriptor it allocates passes to print_descriptor, which frees it.
    const DWORD error =
        ::GetNamedSecurityInfoW(widened(folder).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        std::fprintf(stderr, "install_probe: the access list of %s cannot be read (error %lu)\n",
                     folder, error);
        return false;
    }
    return print_descriptor(descriptor);
}

bool print_described(const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success the system allocates the descriptor, and print_descriptor takes it over as in
    // print_access.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            widened(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        std::fprintf(stderr, "install_probe: %s is not understood (error %lu)\n", sddl,
                     ::GetLastError());
        return false;
    }
    return print_descriptor(descriptor);
}

}  // namespace

// Exit status 0 means everything was printed, 1 that a query failed, 2 that the arguments fit no
// command.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "version" && argc > 2) {
        bool all = true;
        // The call stands left of &&, so the remaining files are still printed after one has
        // failed.
        for (int i = 2; i < argc; ++i) all = print_version(argv[i]) && all;
        return all ? 0 : 1;
    }
    if (command == "access" && argc == 3) return print_access(argv[2]) ? 0 : 1;
    if (command == "describe" && argc == 3) return print_described(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: install_probe version FILE... | access FOLDER | describe SDDL\n");
    return 2;
}
