// The scratch file is created owner-only, and which files a reader trusts.
#include <gtest/gtest.h>
#include <io.h>

#include <filesystem>

#include "access_list_windows.hpp"
#include "owner_only.hpp"
#include "scratch_file.hpp"

namespace qel::platform {
namespace {

TEST(OwnerOnlyWindows, ScratchFileGrantsOnlyItsOwnerAndSystem) {
    std::FILE* file = open_scratch_file();
    ASSERT_NE(file, nullptr);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    EXPECT_EQ(test::access_list_of(handle), test::kOwnerOnlyAccess);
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
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
            sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
        handle_ = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &attributes,
                                CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ::LocalFree(descriptor);
    }
    ~DescribedFile() { ::CloseHandle(handle_); }
    HANDLE handle() const { return handle_; }

  private:
    std::filesystem::path path_;
    HANDLE handle_;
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
        {"O:" + user + "D:P(A;;FA;;;SY)(A;;GA;;;AU)", "others may write to it"},
        {"O:" + user + "D:NO_ACCESS_CONTROL", "everyone may write to it"},
        {"O:SYD:P(A;;FA;;;SY)", "it belongs to another user"},
    };
    for (const auto& c : cases) {
        const DescribedFile file(c.sddl);
        if (file.handle() == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_INVALID_OWNER) {
            std::cout << "[  SKIPPED ] " << c.sddl << ": this user may not name that owner\n";
            continue;
        }
        ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE) << c.sddl;
        EXPECT_EQ(untrusted_object_reason(file.handle()), c.reason)
            << c.sddl << " read back as " << test::access_list_of(file.handle());
    }
}

}  // namespace
}  // namespace qel::platform
