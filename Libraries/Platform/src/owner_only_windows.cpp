/*
 * Builds the security attributes that make new objects owner-only, and judges open handles by
 * their owner and access list. Both directions compare against the SID of the process's user,
 * which is read from the process token once and cached. If that SID cannot be had, creation gets
 * null attributes and every handle is refused, so both sides fail closed. Memory that the security
 * API allocates goes back through LocalFree, except the descriptor inside the static attributes,
 * which stays for the life of the process.
 */
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "owner_only.hpp"

namespace qel::platform {

namespace {

struct LocalFreeDeleter {
    void operator()(void* block) const { ::LocalFree(block); }
};

// The TOKEN_USER of the process, its SID inside the same block.
std::vector<unsigned char> read_token_user() {
    // The first query passes no buffer and only learns the size; the second fills the block. An
    // empty result stands for any failure.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> block(size);
    const bool read =
        size != 0 && ::GetTokenInformation(token, TokenUser, block.data(), size, &size);
    ::CloseHandle(token);
    if (!read) block.clear();
    return block;
}

// The SID points into the static block, so it stays valid and callers must not free it. A failed
// read is cached too and gives null on every call.
PSID current_user() {
    static const std::vector<unsigned char> token_user = read_token_user();
    if (token_user.empty()) return nullptr;
    return reinterpret_cast<const TOKEN_USER*>(token_user.data())->User.Sid;
}

// Owned by the user; a protected access list ("P": nothing inherited from
// the folder) granting full file access to the user and to SYSTEM alone.
PSECURITY_DESCRIPTOR owner_only_descriptor() {
    // The SID is written out as text because the descriptor is assembled as an SDDL string. The
    // returned descriptor belongs to the caller.
    wchar_t* user = nullptr;
    if (current_user() == nullptr || !::ConvertSidToStringSidW(current_user(), &user))
        return nullptr;
    const std::unique_ptr<wchar_t, LocalFreeDeleter> user_text(user);
    const std::wstring sddl =
        L"O:" + std::wstring(user) + L"D:P(A;;FA;;;" + std::wstring(user) + L")(A;;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

// Rights that change an object's contents or who may access it.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool may_write_anyway(PSID sid) {
    return ::IsWellKnownSid(sid, WinLocalSystemSid) ||
           ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Returns the reason to refuse the list, or an empty string. The caller must have checked that
// current_user() is not null, since EqualSid needs two valid SIDs.
std::string foreign_writer(const ACL* list) {
    // A null list means no access control at all, so everyone has full access; an empty list would
    // grant nothing.
    if (list == nullptr) return "everyone may write to it";
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(list), i, &entry)) return "its access list cannot be read";
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Deny entries only take rights away, so they cannot make anyone a writer.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        // Other kinds of entry are laid out differently, so reading a mask and SID from them as
        // below would be wrong; the object is refused instead.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return "its access list holds entries of an unexpected kind";
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kWriteRights) == 0) continue;
        PSID sid = &allowed->SidStart;
        if (!::EqualSid(sid, current_user()) && !may_write_anyway(sid))
            return "others may write to it";
    }
    return {};
}

}  // namespace

AccessRights owner_only_access() {
    // Built on the first call and kept static, because callers receive a pointer to it. FALSE
    // keeps handles from being inherited by child processes.
    static SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), owner_only_descriptor(),
                                          FALSE};
    return attributes.lpSecurityDescriptor == nullptr ? nullptr : &attributes;
}

bool restore_owner_access(const std::string&) {
    return true;
}

std::string untrusted_object_reason(ObjectHandle handle) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &owner, nullptr, &list, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return "its owner cannot be read (error " + std::to_string(error) + ")";
    // `owner` and `list` point into this descriptor, so it has to live until the checks below are
    // done.
    const std::unique_ptr<void, LocalFreeDeleter> release(descriptor);
    if (current_user() == nullptr || owner == nullptr || !::EqualSid(owner, current_user()))
        return "it belongs to another user";
    return foreign_writer(list);
}

}  // namespace qel::platform
