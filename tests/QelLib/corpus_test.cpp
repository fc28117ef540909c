// The file library on the reference files: every file opens (or is refused
// as not being a QEL file), every directory entry can be inquired, and every
// array the reference pulls reads back with its digest and first values.
#include "corpus.hpp"

#include "fixed_text.hpp"
#include "qellib_fixture.hpp"
#include "sha256.hpp"

namespace qel::qellib::testing {
namespace {

using qel::testing::CorpusCase;

class Corpus : public QelLibTest, public ::testing::WithParamInterface<std::string> {
  protected:
    // Opening may rewrite a file, so every case works on a private copy.
    std::string copy_of(const CorpusCase& c) {
        std::string p = path(c.name + ".qel");
        qel::testing::copy_result_file(c, p);
        return p;
    }

    static int header_number(int first, int width) {
        std::string field(static_cast<std::size_t>(width), ' ');
        int ierr = 0;
        QELHDR(11, field, first, first + width - 1, ierr);
        return text::read_int(field).value_or(-1);
    }
};

TEST_P(Corpus, OpensAndEveryEntryCanBeInquired) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const CorpusCase c = qel::testing::load_corpus_case(GetParam());
    const std::string p = copy_of(c);
    if (c.name == "not_qel") {
        EXPECT_EQ(open_old(11, p), -1020);
        EXPECT_EQ(take_trimmed().at(2), " *** File is not a QELLIB file");
        return;
    }
    ASSERT_EQ(open_old(11, p), 0);
    const int mfpmax = header_number(header::kMfpmax.first, header::kMfpmax.width);
    ASSERT_GT(mfpmax, 0);
    for (int n = 1; n <= mfpmax; ++n) {
        int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        QELIFP(11, n, address, type, allocated, stored, ierr);
        ASSERT_EQ(ierr, 0) << "array " << n;
    }
    EXPECT_TRUE(take_lines().empty());
    EXPECT_EQ(close(11), 0);
}

// Reads `count` elements of `type` and returns their bytes and first values.
template <class T, class Reader>
std::pair<std::string, std::vector<double>> pull(Reader read, int count, int number, int& ierr) {
    std::vector<T> data(static_cast<std::size_t>(count));
    read(std::span<T>(data), count, number, 11, ierr);
    return {qel::testing::sha256_hex(std::as_bytes(std::span(data))),
            std::vector<double>(data.begin(), data.end())};
}

// The cases that hold arrays to pull.
class CorpusPulls : public Corpus {};

TEST_P(CorpusPulls, PulledArraysMatchTheirDigests) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const CorpusCase c = qel::testing::load_corpus_case(GetParam());
    ASSERT_EQ(open_old(11, copy_of(c)), 0);
    int checked = 0;
    for (const auto& [number, expected] : c.pull_n) {
        if (!expected) continue;
        SCOPED_TRACE(number);
        int address = 0, file_type = 0, allocated = 0, stored = 0, ierr = 0;
        QELIFP(11, number, address, file_type, allocated, stored, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(file_type, expected->type);
        EXPECT_EQ(stored, expected->count);
        std::pair<std::string, std::vector<double>> got;
        if (expected->type == kInteger) got = pull<std::int32_t>(QELGIN, allocated, number, ierr);
        if (expected->type == kReal) got = pull<float>(QELGRE, allocated, number, ierr);
        if (expected->type == kDouble) got = pull<double>(QELGDP, allocated, number, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(got.first, expected->sha256);
        ASSERT_LE(expected->head.size(), got.second.size());
        for (std::size_t i = 0; i < expected->head.size(); ++i)
            EXPECT_EQ(got.second[i], expected->head[i]) << "element " << i;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(close(11), 0);
}

INSTANTIATE_TEST_SUITE_P(Reference, Corpus, ::testing::ValuesIn(qel::testing::corpus_params()),
                         qel::testing::CorpusCaseName{});
INSTANTIATE_TEST_SUITE_P(Reference, CorpusPulls,
                         ::testing::ValuesIn(qel::testing::corpus_params(
                             {"plain_qel", "tirpan_basic", "lantor_basic", "dorven_basic"})),
                         qel::testing::CorpusCaseName{});

}  // namespace
}  // namespace qel::qellib::testing
