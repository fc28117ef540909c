// Every case of the reference corpus through the protocol, with the real
// runner and library, against the answers in its expected.json.
#include <gtest/gtest.h>
#include <qelutility_mod.h>

#include <cstring>

#include "corpus.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"
#include "sha256.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;
using qel::testing::CorpusCase;
using qel::testing::ExpectedArray;

double element(const PulledArray& a, std::size_t i) {
    const std::byte* at =
        a.bytes.data() + i * static_cast<std::size_t>(qel_pulled_element_bytes(a.reply.type));
    std::int32_t iv;
    float fv;
    double dv;
    switch (a.reply.type) {
        case 1:
            std::memcpy(&iv, at, 4);
            return iv;
        case 2:
            std::memcpy(&fv, at, 4);
            return static_cast<double>(fv);
        default:
            std::memcpy(&dv, at, 8);
            return dv;
    }
}

// What a pull delivered against one entry of "pull_n" (null: the reply "0").
void expect_array(const std::optional<PulledArray>& got,
                  const std::optional<ExpectedArray>& expected) {
    if (!expected) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    // A failed ASSERT leaves only this function, so the calling test goes on with its next array.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->reply.type, expected->type);
    EXPECT_EQ(got->reply.count, expected->count);
    // The hash covers all delivered bytes; the head values below only show where a difference
    // starts.
    EXPECT_EQ(qel::testing::sha256_hex(got->bytes), expected->sha256);
    const std::vector<double>& head = expected->head;
    // A wrong count does not stop the function above, so the loop is also bounded by the delivered
    // count and cannot read past a short array.
    for (std::size_t i = 0; i < head.size() && i < static_cast<std::size_t>(got->reply.count);
         ++i) {
        const double want = head[i];
        // Both sides are narrowed for type 2: 0.1 stored as a float widens to about 0.100000001,
        // which is not equal to the double 0.1.
        if (got->reply.type == 2)
            EXPECT_EQ(static_cast<float>(element(*got, i)), static_cast<float>(want)) << i;
        else
            EXPECT_EQ(element(*got, i), want) << i;
    }
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, AnswersAsExpected) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const CorpusCase expected = qel::testing::load_corpus_case(GetParam());
    ScratchDir dir;
    const fs::path file = dir.path() / "result.qel";
    qel::testing::copy_result_file(expected, file);  // opening may rewrite it

    Session session(K7M_RUNNER, K7M_LIBRARY);
    EXPECT_TRUE(session.initialize(file.string()).file_found);
    EXPECT_EQ(session.call("GET_PROGRAM"), expected.program);
    EXPECT_EQ(session.call("GET_TIMESTAMP"), expected.timestamp);
    // Set up through the linked imports, read through the entry point bound at
    // run time: both must reach the same library instance.
    EXPECT_EQ(session.call("GET_MAXARRS"), std::to_string(expected.maxarrs));
    EXPECT_EQ(session.list("GET_HEADER"), expected.header);
    EXPECT_EQ(session.list("GET_GEOMNAMES"), expected.geomnames);
    EXPECT_EQ(session.list("GET_RESNAMES"), expected.resnames);
    EXPECT_EQ(session.list("GET_ARRNAMS"), expected.arrnams);
    for (const auto& [name, numbers] : expected.qelnums)
        EXPECT_EQ(session.qel_numbers(name), numbers) << name;
    for (const auto& [n, array] : expected.pull_n) {
        SCOPED_TRACE("PULL_ARRAY_N " + std::to_string(n));
        if (array) {
            const auto info = session.array_info(n);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->type, array->type);
            EXPECT_EQ(info->count, array->count);
        }
        expect_array(pull_n(session, n), array);
    }
    for (const auto& e : expected.pull_index) {
        SCOPED_TRACE("PULL_ARRAY " + std::to_string(e.index) + " " + e.name);
        const std::optional<ExpectedArray> array =
            e.number ? expected.pull_of(*e.number) : std::nullopt;
        expect_array(pull(session, e.index, e.name), array);
    }
    EXPECT_EQ(session.exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Corpus, ::testing::ValuesIn(qel::testing::corpus_params()),
                         qel::testing::CorpusCaseName{});

}  // namespace
