// A segment the client is pointed to that another account planted, or that
// others may write to, is refused before a byte of it is read, and its name
// is removed all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <optional>
#include <span>

#include "client_error.hpp"
#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "segment_mapping.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::ProtocolError;
using k7m::detail::Mapping;

// A segment with a runner's form of name, `mode` and, when given, the owner `uid`.
std::string plant_segment(mode_t mode, std::optional<uid_t> uid) {
    std::string name = std::string(k7m::protocol::kNamePrefix) +
                       boost::uuids::to_string(boost::uuids::random_generator()());
    const int descriptor = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::ftruncate(descriptor, 4096), 0);
    EXPECT_EQ(::fchmod(descriptor, mode), 0);
    if (uid) {
        EXPECT_EQ(::fchown(descriptor, *uid, static_cast<gid_t>(-1)), 0);
    }
    ::close(descriptor);
    return name;
}

// What `attempt` was refused with; empty when it went through.
template <class Attempt>
std::string refusal(Attempt attempt) {
    try {
        attempt();
    } catch (const ProtocolError& e) {
        return e.what();
    }
    return {};
}

struct Case {
    mode_t mode;
    std::optional<uid_t> owner;  // empty: this test's own account
    std::string reason;          // empty: mapped
};

void expect_refusals(std::span<const Case> cases) {
    for (const auto& c : cases) {
        SegmentCleanup cleanup;
        const auto name = plant_segment(c.mode, c.owner);
        cleanup.add(name);
        const std::string expected =
            c.reason.empty() ? "" : "refusing segment " + name + ": " + c.reason;
        const auto as_expected = [&](const std::string& what) {
            return c.reason.empty() ? what.empty() : what.starts_with(expected);
        };
        // The check alone leaves the name; the mapping removes it either way.
        const auto checked = refusal([&] { k7m::detail::refuse_untrusted_segment(name); });
        EXPECT_TRUE(as_expected(checked)) << std::oct << c.mode << ": " << checked;
        const auto mapped = refusal([&] { Mapping mapping(name); });
        EXPECT_TRUE(as_expected(mapped)) << std::oct << c.mode << ": " << mapped;
        EXPECT_FALSE(fs::exists(kSharedDirectory / name)) << "the name is removed";
    }
}

TEST(SegmentTrust, RefusesWhatOthersMayWrite) {
    const Case cases[] = {
        {0600, std::nullopt, ""},
        {0644, std::nullopt, ""},
        {0620, std::nullopt, "others may write to it"},
        {0606, std::nullopt, "others may write to it"},
    };
    expect_refusals(cases);
}

// Only root can give a segment to another account.
TEST(SegmentTrust, RefusesWhatAnotherAccountOwns) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "a segment of the account nobody: needs root";
    }
    const Case cases[] = {
        {0600, nobody->pw_uid, "it belongs to user"},
        {0644, nobody->pw_uid, "it belongs to user"},
    };
    expect_refusals(cases);
}

}  // namespace
