// The listing routines against the reference result files: time stamp, highest
// array number, and every pull by number (type, count, first values).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel;
using qel::testing::CorpusCase;

constexpr int kUnit = 11;

// Opens a private copy of one reference file for each test and keeps the values expected from it.
class CorpusListing : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        QEL_SKIP_WITHOUT_CORPUS(GetParam());
        expected_ = qel::testing::load_corpus_case(GetParam());
        // The process id and the case name keep runs side by side from sharing a directory.
        dir_ = fs::temp_directory_path() /
               ("qellist_corpus_" + std::to_string(::getpid()) + GetParam());
        fs::create_directories(dir_);
        const fs::path copy = dir_ / "result.qel";
        qel::testing::copy_result_file(expected_, copy);
        qellib::QELINI(0);
        std::string name = copy.string();
        int ierr = 0;
        qellib::QELOLD(kUnit, name, ierr);
        // A failed open is fatal here, so the test body does not run on a unit without a file.
        ASSERT_EQ(ierr, 0);
    }
    void TearDown() override {
        int ierr = 0;
        qellib::QELCLS(kUnit, ierr);
        // TearDown runs even after a skipped set-up, and dir_ is then still empty because it is
        // assigned after the skip.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    CorpusCase expected_;
    fs::path dir_;
};

TEST_P(CorpusListing, HeaderFieldsMatchTheReference) {
    std::array<char, qellist::kTimestampLength> stamp{};
    // Starts at 1, so the check for 0 shows that the call has set it.
    int status = 1;
    qellist::GET_FTIMESTAMP(kUnit, stamp, status);
    EXPECT_EQ(status, 0);
    // The stamp is a fixed-length character field, so it is passed with its size and its trailing
    // blanks are cut before the comparison.
    EXPECT_EQ(text::trim_right({stamp.data(), stamp.size()}), expected_.timestamp);
    std::int32_t highest = -1;
    qellist::GET_ARRAYBOUND(kUnit, highest, status);
    EXPECT_EQ(highest, expected_.maxarrs);
}

TEST_P(CorpusListing, PullsByNumberMatchTheReference) {
    for (const auto& [number, want] : expected_.pull_n) {
        SCOPED_TRACE("QEL number " + std::to_string(number));
        std::int32_t type = 0, count = 0;
        std::array<char, qellist::kTypeNameLength> name{};
        int status = 0;
        qellist::GET_ARRINFO(kUnit, number, type, count, name, status);
        if (!want) {
            // The runner answers "0" for a refused description and for types it does not pull.
            EXPECT_TRUE(status != 0 || type < 1 || type > 3) << "type " << type;
            continue;
        }
        // A mismatch here ends the test, because type picks the read routine below and count sizes
        // its buffer.
        ASSERT_EQ(status, 0);
        ASSERT_EQ(type, want->type);
        ASSERT_EQ(count, want->count);
        // Each 32-bit integer and each float value has an exact double, so one vector serves all
        // three types without loss.
        std::vector<double> values;
        if (type == 1) {
            std::vector<std::int32_t> buffer(static_cast<std::size_t>(count));
            qellist::GET_IARRAY(kUnit, number, buffer, status);
            values.assign(buffer.begin(), buffer.end());
        } else if (type == 2) {
            std::vector<float> buffer(static_cast<std::size_t>(count));
            qellist::GET_RARRAY(kUnit, number, buffer, status);
            values.assign(buffer.begin(), buffer.end());
        } else {
            std::vector<double> buffer(static_cast<std::size_t>(count));
            qellist::GET_DARRAY(kUnit, number, buffer, status);
            values = buffer;
        }
        EXPECT_EQ(status, 0);
        const std::vector<double>& head = want->head;
        // The reference lists the first values, which may be fewer than count; this check keeps
        // the loop from indexing past what was read.
        ASSERT_LE(head.size(), values.size());
        // A reference value of 0.1 for type 2 is narrowed to float and widened again to about
        // 0.100000001, which is what the float read from the file widens to. Compared directly as
        // a double, it would differ.
        for (std::size_t i = 0; i < head.size(); ++i) {
            // Single-precision values are compared as the file's floats.
            const double expected_value =
                type == 2 ? static_cast<double>(static_cast<float>(head[i])) : head[i];
            EXPECT_EQ(values[i], expected_value) << "element " << i;
        }
    }
}

// Both tests run once for each name that corpus_params returns; the name arrives through
// GetParam() and selects the case that SetUp loads.
INSTANTIATE_TEST_SUITE_P(Reference, CorpusListing,
                         ::testing::ValuesIn(qel::testing::corpus_params(
                             {"plain_qel", "tirpan_basic", "lantor_basic", "dorven_basic"})),
                         qel::testing::CorpusCaseName{});

}  // namespace
