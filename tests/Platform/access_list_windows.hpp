// The owner and access list of a Windows object, read back with the system's
// own calls, as one line of text for comparison in tests.
#pragma once

#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qel::testing {

// The current user's SID, kept in its TOKEN_USER block.
inline std::vector<unsigned char> current_user_block() {
    HANDLE token = nullptr;
    std::vector<unsigned char> block(256);
    DWORD size = 0;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const BOOL read = ::GetTokenInformation(token, TokenUser, block.data(),
                                            static_cast<DWORD>(block.size()), &size);
    ::CloseHandle(token);
    if (!read) block.clear();
    return block;
}

inline PSID current_user(std::vector<unsigned char>& block) {
    return block.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(block.data())->User.Sid;
}

// "S-1-5-…" for a SID.
inline std::string sid_string(PSID sid) {
    char* text = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidA(sid, &text)) return "?";
    std::string result(text);
    ::LocalFree(text);
    return result;
}

// The SID's text; "user" for the current user's.
inline std::string sid_text(PSID sid) {
    auto block = current_user_block();
    const PSID user = current_user(block);
    if (user != nullptr && ::EqualSid(sid, user)) return "user";
    return sid_string(sid);
}

// "owner WHO; protected; allow WHO MASK; deny WHO MASK; …" with masks in
// hexadecimal and "protected" when nothing is inherited from the folder;
// "no access list" for a null one (everyone may do everything).
inline std::string descriptor_text(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    std::string text = "owner " + (owner != nullptr ? sid_text(owner) : std::string("none"));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
        (control & SE_DACL_PROTECTED) != 0)
        text += "; protected";
    BOOL present = FALSE;
    PACL list = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    if (list == nullptr) text += "; no access list";
    for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry)) break;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);  // same layout as denied
        char mask[16];
        std::snprintf(mask, sizeof mask, "%lx", static_cast<unsigned long>(allowed->Mask));
        const char* kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE  ? "allow"
                           : header->AceType == ACCESS_DENIED_ACE_TYPE ? "deny"
                                                                       : "other";
        text += std::string("; ") + kind + " " + sid_text(const_cast<DWORD*>(&allowed->SidStart)) +
                " " + mask;
    }
    return text;
}

// The descriptor of the object behind `handle`, read back from the system.
inline std::string access_list_of(HANDLE handle) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return "error " + std::to_string(error);
    std::string text = descriptor_text(descriptor);
    ::LocalFree(descriptor);
    return text;
}

// Whether the object behind `handle` is the current user's and grants access
// to nobody but that user and SYSTEM. Wine keeps no access lists: it makes a
// file's Unix mode from the one given at creation and reads one back from the
// mode, so there this tells a 0600 file from one others may read.
inline bool grants_only_owner_and_system(HANDLE handle) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool only = owner != nullptr && sid_text(owner) == "user" && list != nullptr;
    for (DWORD i = 0; only && i < list->AceCount; ++i) {
        void* entry = nullptr;
        only = ::GetAce(list, i, &entry) != FALSE;
        if (!only || static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        only = sid_text(sid) == "user" || ::IsWellKnownSid(sid, WinLocalSystemSid);
    }
    ::LocalFree(descriptor);
    return only;
}

// The descriptor an owner-only object is created with: the current user owns
// it, nothing is inherited, and only the user and SYSTEM have (full) access.
inline constexpr char kOwnerOnlyAccess[] =
    "owner user; protected; allow user 1f01ff; allow S-1-5-18 1f01ff";

}  // namespace qel::testing
