// Owner-only creation and which files a reader trusts, on Windows. Wine keeps
// no access lists (see access_list_windows.hpp): there the descriptor handed
// to the creating calls is checked exactly, what a created file grants as far
// as Wine shows it, and trust cases Wine cannot represent are left out.
#include <gtest/gtest.h>
#include <io.h>

#include <filesystem>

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
    EXPECT_EQ(test::descriptor_text(attributes->lpSecurityDescriptor), test::kOwnerOnlyAccess);
}

TEST(OwnerOnlyWindows, ScratchFileGrantsOnlyItsOwnerAndSystem) {
    std::FILE* file = open_scratch_file();
    ASSERT_NE(file, nullptr);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    EXPECT_TRUE(test::grants_only_owner_and_system(handle)) << test::access_list_of(handle);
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
        return test::access_list_of(handle_) == test::descriptor_text(descriptor_);
    }

  private:
    std::filesystem::path path_;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    HANDLE handle_;
    DWORD error_;
};

TEST(OwnerOnlyWindows, TrustsOnlyFilesNobodyElseMayWrite) {
    auto block = test::current_user_block();
    const std::string user = test::sid_string(test::current_user(block));
    struct Case {
        std::string sddl;
        std::string reason;
    };
    const Case cases[] = {
        {"O:" + user + "D:P(A;;FA;;;" + user + ")(A;;FA;;;SY)", ""},
        {"O:" + user + "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)", ""},  // others may read
        {"O:" + user + "D:P(A;;FA;;;SY)(A;;FA;;;WD)", "others may write to it"},
        {"O:" + user + "D:P(A;;FR;;;SY)(A;;FW;;;BU)", "others may write to it"},
        {"O:" + user + "D:P(A;;FA;;;SY)(A;;WD;;;AU)", "others may write to it"},
        {"O:" + user + "D:NO_ACCESS_CONTROL", "everyone may write to it"},
        {"O:SYD:P(A;;FA;;;SY)", "it belongs to another user"},
    };
    for (const auto& c : cases) {
        const DescribedFile file(c.sddl);
        if (file.handle() == INVALID_HANDLE_VALUE && file.error() == ERROR_INVALID_OWNER) {
            std::cout << "[  SKIPPED ] " << c.sddl << ": this user may not name that owner\n";
            continue;
        }
        ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE) << c.sddl;
        if (!file.kept()) {
            std::cout << "[  SKIPPED ] " << c.sddl << ": this system keeps no access lists, "
                      << "read back as " << test::access_list_of(file.handle()) << "\n";
            continue;
        }
        EXPECT_EQ(untrusted_object_reason(file.handle()), c.reason) << c.sddl;
    }
}

}  // namespace
}  // namespace qel::platform
