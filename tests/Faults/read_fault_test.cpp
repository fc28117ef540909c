// Record reads that fail inside the library, one at a time at every read of
// the opening sequence and of a pull, in one process as the runner uses it:
// the failure shows on the error channel or in the status, nothing crashes,
// and the next file (or the next pull) is served as if nothing had happened.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "library_driver.hpp"
#include "qelutility_mod.h"
#include "record_file.hpp"
#include "sample_result.hpp"
#include "units.hpp"

namespace qel::testing {
namespace {

using k7m::testing::kStepArray;
using k7m::testing::SampleResult;
using k7m::testing::write_sample_result;

// Everything a client of the runner can ask about the open file.
struct Answers {
    std::int32_t program = 0, status = 0;
    std::vector<std::string> header, geometries, results, arrays;
    std::vector<std::int32_t> steps;
    std::string stamp;
    std::int32_t maxarrs = 0;
    std::vector<unsigned char> big;
    bool operator==(const Answers&) const = default;
};

Answers answers_for(const Opening& opening, const SampleResult& file) {
    Answers a;
    a.program = opening.program;
    a.status = opening.status;
    a.header = header_lines();
    a.geometries = geometry_names();
    a.results = result_names(opening.program);
    a.arrays = array_names();
    a.steps = qel_numbers(kStepArray);
    a.stamp = timestamp();
    a.maxarrs = get_maxarrs();
    if (const auto p = pull(file.big_number)) a.big = p->bytes;
    return a;
}

// True when a fault armed earlier has not fired yet: a long read of a file of
// our own then meets it. Disarms the fault either way.
bool fault_still_armed(const std::string& probe_path) {
    platform::RecordFile probe;
    EXPECT_EQ(probe.open(probe_path, platform::OpenStatus::Old), 0);
    std::vector<std::byte> bytes(64 * platform::kRecordBytes);
    std::int64_t done = 0;
    const bool armed = probe.read(1, bytes, done) == EIO;
    platform::testing::fail_record_read(0, 0);
    return armed;
}

class ReadFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_library();
        platform::testing::fail_record_read(0, 0);
        good_ = write_sample_result(temp_path("good.qel"), ProgramKind::Tirpan, 1);
        probe_ = temp_path("probe.bin");
        std::ofstream(probe_, std::ios::binary) << std::string(64 * platform::kRecordBytes, 'p');
        reference_ = answers_for(open_sequence(good_.path), good_);
        close_sequence();
        ASSERT_EQ(reference_.status, 0);
        ASSERT_EQ(reference_.program, 2);
        ASSERT_EQ(reference_.big.size(), good_.big_values.size() * sizeof(double));
        ASSERT_EQ(
            std::memcmp(reference_.big.data(), good_.big_values.data(), reference_.big.size()), 0);
    }
    void TearDown() override { platform::testing::fail_record_read(0, 0); }

    SampleResult good_;
    std::string probe_;
    Answers reference_;
};

TEST_F(ReadFaults, EveryReadOfTheOpeningSequenceMayFail) {
    int faults_fired = 0;
    for (std::int64_t nth = 1; nth < 10'000; ++nth) {
        SCOPED_TRACE("failing read " + std::to_string(nth));
        platform::testing::fail_record_read(nth, EIO);
        const Opening opening = open_sequence(good_.path);
        const bool fired = !fault_still_armed(probe_);
        const std::string channel = error_channel();
        if (fired) {
            ++faults_fired;
            // The queries answer from whatever was recalled; none may crash.
            answers_for(opening, good_);
            EXPECT_TRUE(opening.status < 0 || !channel.empty()) << "a failed read left no trace";
        }
        close_sequence();
        // The library carries its state on to the next file, which must open
        // and answer as in a fresh process.
        EXPECT_EQ(answers_for(open_sequence(good_.path), good_), reference_);
        close_sequence();
        if (!fired) break;
    }
    RecordProperty("faults_fired", faults_fired);
    EXPECT_GT(faults_fired, 5);
}

TEST_F(ReadFaults, EveryReadOfAPullMayFail) {
    open_sequence(good_.path);
    int faults_fired = 0;
    for (std::int64_t nth = 1; nth < 10'000; ++nth) {
        SCOPED_TRACE("failing read " + std::to_string(nth));
        const std::size_t channel_before = error_channel().size();
        platform::testing::fail_record_read(nth, EIO);
        const auto pulled = pull(good_.big_number);
        if (fault_still_armed(probe_)) {
            ASSERT_TRUE(pulled);
            EXPECT_EQ(pulled->bytes, reference_.big);
            break;
        }
        ++faults_fired;
        // Either nothing to pull, or the failure is on the error channel.
        if (pulled) {
            EXPECT_GT(error_channel().size(), channel_before);
        }
        const auto again = pull(good_.big_number);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bytes, reference_.big);
    }
    RecordProperty("faults_fired", faults_fired);
    EXPECT_GT(faults_fired, 1);
    close_sequence();
}

}  // namespace
}  // namespace qel::testing
