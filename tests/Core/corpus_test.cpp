// Every reference file through the runner's opening sequence and every query,
// compared with the answers written independently of this library.
#include "corpus.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "library_driver.hpp"
#include "qelutility_mod.h"
#include "sha256.hpp"

namespace qel::testing {
namespace {

double element(const Pulled& p, std::size_t i) {
    if (p.type == QEL_TYPE_INTEGER) {
        std::int32_t v;
        std::memcpy(&v, p.bytes.data() + 4 * i, 4);
        return static_cast<double>(v);
    }
    if (p.type == QEL_TYPE_REAL) {
        float v;
        std::memcpy(&v, p.bytes.data() + 4 * i, 4);
        return static_cast<double>(v);
    }
    double v;
    std::memcpy(&v, p.bytes.data() + 8 * i, 8);
    return v;
}

// An empty expectation means that the pull must hand out nothing at all. Otherwise the ASSERT ends
// the function before an empty result could be dereferenced.
void expect_pull(std::int32_t number, const std::optional<ExpectedArray>& expected) {
    SCOPED_TRACE("PULL_ARRAY_N " + std::to_string(number));
    const std::optional<Pulled> got = pull(number);
    if (!expected) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->type, expected->type);
    EXPECT_EQ(got->count, expected->count);
    EXPECT_EQ(sha256_hex(std::as_bytes(std::span(got->bytes))), expected->sha256);
    // A wrong count above does not stop the function, so the second bound keeps element() inside
    // the pulled bytes when fewer elements arrived than head lists.
    for (std::size_t i = 0; i < expected->head.size() && i < static_cast<std::size_t>(got->count);
         ++i) {
        EXPECT_DOUBLE_EQ(element(*got, i), expected->head[i]) << "element " << i;
    }
}

class CorpusCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusCase, AnswersAsTheReference) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    // The qualified name is needed: inside this test a bare CorpusCase means the fixture class,
    // not the struct with the expected answers.
    const qel::testing::CorpusCase expected = load_corpus_case(GetParam());
    fresh_library();
    const Opening opened = open_sequence(temp_copy(expected.result_file.string()));

    EXPECT_EQ(program_name(opened.program), expected.program);
    EXPECT_EQ(timestamp(), expected.timestamp);
    EXPECT_EQ(get_maxarrs(), expected.maxarrs);
    EXPECT_EQ(header_lines(), expected.header);
    EXPECT_EQ(geometry_names(), expected.geomnames);
    EXPECT_EQ(result_names(opened.program), expected.resnames);
    EXPECT_EQ(array_names(), expected.arrnams);
    for (const auto& [name, list] : expected.qelnums)
        EXPECT_EQ(qel_numbers(name), list) << "GET_QELNUMS " << name;
    // Pulls by index before pulls by number: the latter close the result file.
    for (const ExpectedIndexPull& p : expected.pull_index) {
        const std::vector<std::int32_t> list = qel_numbers(p.name);
        // The index counts from 0, so for a list of three numbers 2 is inside while 3 and -1 are
        // outside.
        const bool inside = p.index >= 0 && p.index < static_cast<std::int32_t>(list.size());
        // A reference without a number stands for an index outside the list.
        if (!p.number) {
            EXPECT_FALSE(inside) << p.name << " index " << p.index;
        } else {
            ASSERT_TRUE(inside) << p.name << " index " << p.index;
            EXPECT_EQ(list[static_cast<std::size_t>(p.index)], *p.number);
        }
    }
    for (const auto& [number, pulled] : expected.pull_n) expect_pull(number, pulled);
    close_sequence();
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusCase, ::testing::ValuesIn(corpus_params()),
                         CorpusCaseName{});

}  // namespace
}  // namespace qel::testing
