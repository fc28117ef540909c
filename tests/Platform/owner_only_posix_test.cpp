// Which shared objects a reader may trust, and the owner's access given back
// where a umask took it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "owner_only.hpp"

namespace qel::platform {
namespace {

class OwnerOnlyTest : public ::testing::Test {
  protected:
    // The process id keeps test processes running side by side off each other's file, which the
    // O_EXCL in create() would refuse.
    std::string path =
        (std::filesystem::temp_directory_path() / ("qel_owner_only_" + std::to_string(::getpid())))
            .string();
    // Negative while no file is open. TearDown() closes the descriptor but does not reset it, so a
    // test that calls it by hand sets -1 again; otherwise the next TearDown() would close the same
    // number twice.
    int descriptor = -1;

    // A new file of this process's user with exactly `mode`.
    void create(mode_t mode) {
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(descriptor, 0);
        // The mode given to open() is cut by the umask, fchmod() is not: under umask 022 a
        // requested 0620 would arrive as 0600.
        ASSERT_EQ(::fchmod(descriptor, mode), 0);
    }
    mode_t mode_of() const {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        // Drops the file type bits, so a regular file's 0100600 compares equal to 0600.
        return status.st_mode & 07777;
    }
    void TearDown() override {
        if (descriptor >= 0) ::close(descriptor);
        std::filesystem::remove(path);
    }
};

TEST_F(OwnerOnlyTest, TrustsOnlyObjectsNobodyElseMayWrite) {
    struct Case {
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {0600, ""},
        {0644, ""},  // others may read what it holds, not change it
        {0400, ""},
        {0620, "others may write to it"},
        {0602, "others may write to it"},
        {0666, "others may write to it"},
    };
    for (const auto& c : cases) {
        create(c.mode);
        EXPECT_EQ(untrusted_object_reason(descriptor), c.reason) << std::oct << c.mode;
        // The file has to go before the next round, because create() accepts no existing one.
        TearDown();
        descriptor = -1;
    }
}

TEST_F(OwnerOnlyTest, DistrustsAnObjectOfAnotherUser) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "giving a file to the account nobody needs root";
    create(0600);
    // Root creates the file and then gives it away, which is why the expected text ends in user 0.
    ASSERT_EQ(::fchown(descriptor, nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(untrusted_object_reason(descriptor),
              "it belongs to user " + std::to_string(nobody->pw_uid) + ", not to user 0");
}

TEST_F(OwnerOnlyTest, GivesTheOwnerBackWhatAUmaskTook) {
    for (const mode_t created : {0000, 0400, 0200, 0600}) {
        create(created);
        // Works from the path alone; the descriptor opened earlier plays no part in the call.
        EXPECT_TRUE(restore_owner_access(path));
        EXPECT_EQ(mode_of(), 0600u) << std::oct << created;
        TearDown();
        descriptor = -1;
    }
    EXPECT_FALSE(restore_owner_access(path));  // gone
}

}  // namespace
}  // namespace qel::platform
