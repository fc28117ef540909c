// A result file that is truncated, overwritten, replaced or removed while the
// real runner holds it open: every command still gets a well-formed answer,
// an array that comes back is one that a file really held, and the runner
// then opens the next file as usual and exits cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;
using qel::testing::ProgramKind;

bool holds(const PulledArray& pulled, const std::vector<double>& values) {
    return pulled.reply.type == 3 && pulled.bytes.size() == values.size() * sizeof(double) &&
           std::memcmp(pulled.bytes.data(), values.data(), pulled.bytes.size()) == 0;
}

// The answers that do not come from the file but from what was recalled when
// it was opened.
void expect_recalled_answers(Session& session, const SampleResult& file) {
    EXPECT_EQ(session.call(k7m::protocol::kGetProgram), file.program);
    EXPECT_EQ(session.list(k7m::protocol::kGetArrnams), file.array_names);
    EXPECT_EQ(session.qel_numbers(kStepArray), file.step_numbers);
    EXPECT_FALSE(session.list(k7m::protocol::kGetHeader).empty());
    EXPECT_FALSE(session.list(k7m::protocol::kGetGeomnames).empty());
    EXPECT_FALSE(session.list(k7m::protocol::kGetResnames).empty());
}

struct Change {
    const char* label;
    // Changes the file at `path`; `other` is a different result file.
    std::function<void(const std::string& path, const std::string& other)> apply;
    // Whether every array the directory names is still whole on some file.
    // A pull of an array cut off answers "3" with the directory's type and
    // count, but the reply cannot say that the data could not be read.
    bool data_whole = true;
};

void truncate_to(const std::string& path, std::uintmax_t bytes) {
    fs::resize_file(path, bytes);
}

const Change kChanges[] = {
    {"TruncatedToNothing", [](const std::string& p, const std::string&) { truncate_to(p, 0); }},
    {"TruncatedToTheHeader",
     [](const std::string& p, const std::string&) { truncate_to(p, 1024); }},
    {"TruncatedInTheData",
     [](const std::string& p, const std::string&) { truncate_to(p, fs::file_size(p) - 9000); },
     false},
    {"TruncatedToAnOddLength",
     [](const std::string& p, const std::string&) { truncate_to(p, fs::file_size(p) - 7); }, false},
    {"OverwrittenInPlace",
     [](const std::string& p, const std::string& other) {
         fs::copy_file(other, p, fs::copy_options::overwrite_existing);
     }},
    {"ReplacedByRename",
     [](const std::string& p, const std::string& other) { fs::rename(other, p); }},
    {"Removed", [](const std::string& p, const std::string&) { fs::remove(p); }},
};

TEST(HeldFile, ChangedUnderTheRunnerIsServedWithoutHarm) {
    ScratchDir dir;
    const SampleResult intact =
        write_sample_result((dir.path() / "intact.qel").string(), ProgramKind::Tirpan, 9);
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.label);
        const SampleResult held =
            write_sample_result((dir.path() / "held.qel").string(), ProgramKind::Tirpan, 1);
        const SampleResult other =
            write_sample_result((dir.path() / "other.qel").string(), ProgramKind::Tirpan, 2, 5000);
        Session session(K7M_RUNNER, K7M_LIBRARY);
        ASSERT_TRUE(session.initialize(held.path).file_found);
        const auto before = pull_n(session, held.big_number);
        ASSERT_TRUE(before && holds(*before, held.big_values));

        change.apply(held.path, other.path);

        expect_recalled_answers(session, held);
        session.call(k7m::protocol::kGetTimestamp);
        const auto maxarrs = std::stoi(session.call(k7m::protocol::kGetMaxarrs));
        // Every array the runner still hands out must be one a file held; a
        // pull that cannot read the file answers "0".
        const auto big = pull_n(session, held.big_number);
        if (big && change.data_whole) {
            EXPECT_TRUE(holds(*big, held.big_values) || holds(*big, other.big_values));
        } else if (big) {
            EXPECT_EQ(big->reply.type, 3);
            EXPECT_EQ(big->bytes.size(), held.big_values.size() * sizeof(double));
        }
        for (std::size_t step = 0; step < held.step_numbers.size(); ++step) {
            const auto pulled = pull(session, static_cast<std::int32_t>(step), kStepArray);
            if (pulled && change.data_whole) {
                EXPECT_TRUE(holds(*pulled, held.step_values[step]) ||
                            holds(*pulled, other.step_values[step]));
            }
        }
        for (std::int32_t n = 1; n <= maxarrs + 1; ++n) pull_n(session, n);

        // The next file opens as in a fresh runner.
        ASSERT_TRUE(session.initialize(intact.path).file_found);
        expect_recalled_answers(session, intact);
        const auto after = pull_n(session, intact.big_number);
        ASSERT_TRUE(after);
        EXPECT_TRUE(holds(*after, intact.big_values));
        EXPECT_EQ(session.exit(), 0) << session.process().error_output();
    }
}

}  // namespace
