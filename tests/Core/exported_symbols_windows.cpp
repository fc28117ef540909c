/*
 * Loads a DLL into the process and follows its image from the DOS header through the NT headers to
 * the export directory, collecting the exported names in a set.
 */
#include <windows.h>

#include "exported_symbols.hpp"

namespace qel::testing {

// The names of the DLL's export table, read from its image once loaded.
std::set<std::string> exported_symbols(const std::string& library) {
    std::set<std::string> names;
    const HMODULE module = ::LoadLibraryA(library.c_str());
    if (module == nullptr) return names;
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The image stores offsets from its own base, so base is added to each before use.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.Size != 0) {
        const auto* exports =
            reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
        const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        // The set holds copies of the names, which therefore outlive the FreeLibrary call below.
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
    }
    ::FreeLibrary(module);
    return names;
}

}  // namespace qel::testing
