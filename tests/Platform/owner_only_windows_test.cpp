// Owner-only creation and which files a reader trusts, on Windows. Wine keeps
// no access lists (see access_list_windows.hpp): there the descriptor handed
// to the creating calls is checked exactly, what a created file grants as far
// as Wine shows it, and trust cases Wine cannot represent are left out.
#include <gtest/gtest.h>
#include <io.h>

#include <filesystem>
#include <string>

#include "access_list_windows.hpp"
#include "owner_only.hpp"
#include "scratch_file.hpp"

namespace qel::platform {
namespace {

TEST(OwnerOnlyWindows, CreatingCallsGetADescriptorForTheOwnerAndSystemAlone) {
    const auto* attributes = static_cast<const SECURITY_ATTRIBUTES*>(owner_only_access());
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_FALSE(attributes->bInheritHandle);
    EXPECT_EQ(testing::descriptor_text(attributes->lpSecurityDescriptor),
              testing::kOwnerOnlyAccess);
}

TEST(OwnerOnlyWindows, ScratchFileGrantsOnlyItsOwnerAndSystem) {
    std::FILE* file = open_scratch_file();
    ASSERT_NE(file, nullptr);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    EXPECT_TRUE(testing::grants_only_owner_and_system(handle)) << testing::access_list_of(handle);
    EXPECT_EQ(untrusted_object_reason(handle), "");
    // Still a working scratch file.
    ASSERT_GE(std::fputs("line\n", file), 0);
    std::rewind(file);
    char read[8] = {};
    EXPECT_NE(std::fgets(read, sizeof read, file), nullptr);
    EXPECT_STREQ(read, "line\n");
    std::fclose(file);
}

// A file made with `sddl` as its security descriptor, in the temporary folder.
class DescribedFile {
  public:
    explicit DescribedFile(const std::string& sddl) {
        path_ = std::filesystem::temp_directory_path() /
                ("qel_described_" + std::to_string(::GetCurrentProcessId()));
        EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
            sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
        handle_ = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &attributes,
                                CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        error_ = ::GetLastError();
    }
    ~DescribedFile() {
        ::CloseHandle(handle_);
        ::LocalFree(descriptor_);
    }
    HANDLE handle() const { return handle_; }
    DWORD error() const { return error_; }
    // Whether the system kept the descriptor the file was created with.
    bool kept() const {
        return testing::access_list_of(handle_) == testing::descriptor_text(descriptor_);
    }

  private:
    std::filesystem::path path_;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    HANDLE handle_;
    DWORD error_;
};

// One descriptor in SDDL, "{user}" standing for the current user's SID, and
// what the trust check must say of a file made with it.
struct TrustCase {
    const char* name;
    const char* sddl;
    const char* reason;  // empty: trusted
};

std::string with_user(std::string sddl) {
    auto block = testing::current_user_block();
    const std::string user = testing::sid_string(testing::current_user(block));
    for (auto at = sddl.find("{user}"); at != std::string::npos; at = sddl.find("{user}"))
        sddl.replace(at, 6, user);
    return sddl;
}

class TrustedFiles : public ::testing::TestWithParam<TrustCase> {};

// A case the system cannot represent skips alone; the others still run.
TEST_P(TrustedFiles, OnlyThoseNobodyElseMayWrite) {
    const std::string sddl = with_user(GetParam().sddl);
    const DescribedFile file(sddl);
    if (file.handle() == INVALID_HANDLE_VALUE && file.error() == ERROR_INVALID_OWNER) {
        GTEST_SKIP() << sddl << ": this user may not name that owner";
    }
    ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE) << sddl;
    if (!file.kept()) {
        GTEST_SKIP() << sddl << ": this system keeps no access lists, read back as "
                     << testing::access_list_of(file.handle());
    }
    EXPECT_EQ(untrusted_object_reason(file.handle()), GetParam().reason) << sddl;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, TrustedFiles,
    ::testing::Values(
        TrustCase{"OwnerAndSystem", "O:{user}D:P(A;;FA;;;{user})(A;;FA;;;SY)", ""},
        TrustCase{"OthersMayRead", "O:{user}D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)", ""},
        TrustCase{"EveryoneMayWrite", "O:{user}D:P(A;;FA;;;SY)(A;;FA;;;WD)",
                  "others may write to it"},
        TrustCase{"UsersMayWrite", "O:{user}D:P(A;;FR;;;SY)(A;;FW;;;BU)", "others may write to it"},
        TrustCase{"AuthenticatedMayChangeAccess", "O:{user}D:P(A;;FA;;;SY)(A;;WD;;;AU)",
                  "others may write to it"},
        TrustCase{"NoAccessControl", "O:{user}D:NO_ACCESS_CONTROL", "everyone may write to it"},
        TrustCase{"OwnedBySystem", "O:SYD:P(A;;FA;;;SY)", "it belongs to another user"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace qel::platform
