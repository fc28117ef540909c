// Every case of the reference corpus through the protocol, with the real
// runner and library, against the answers in its expected.json.
#include <gtest/gtest.h>

#include <boost/json/src.hpp>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "runner_test_support.hpp"
#include "session.hpp"
#include "sha256.hpp"

namespace {

using namespace k7m::test;
namespace json = boost::json;
using k7m::client::PulledArray;
using k7m::client::Session;

const fs::path kCorpus = QEL_SHARED_DIR "/corpus";

// Without the corpus one case stands in, which skips itself: the suite must
// build and run without it.
constexpr const char* kNoCorpus = "CorpusAbsent";

std::vector<std::string> corpus_cases() {
    if (!fs::is_directory(kCorpus)) return {kNoCorpus};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (fs::exists(entry.path() / "expected.json"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

json::value read_json(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

std::vector<std::string> strings(const json::value& v) {
    std::vector<std::string> out;
    for (const auto& item : v.as_array()) out.emplace_back(item.as_string().c_str());
    return out;
}

double element(const PulledArray& a, std::size_t i) {
    const std::byte* at = a.bytes.data() + i * k7m::client::element_size(a.reply.type);
    std::int32_t iv;
    float fv;
    double dv;
    switch (a.reply.type) {
        case 1:
            std::memcpy(&iv, at, 4);
            return iv;
        case 2:
            std::memcpy(&fv, at, 4);
            return fv;
        default:
            std::memcpy(&dv, at, 8);
            return dv;
    }
}

// What a pull delivered against one entry of "pull_n" (null: the reply "0").
void expect_array(const std::optional<PulledArray>& got, const json::value& expected) {
    if (expected.is_null()) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    ASSERT_TRUE(got.has_value());
    const auto& e = expected.as_object();
    EXPECT_EQ(got->reply.type, e.at("type").to_number<std::int32_t>());
    EXPECT_EQ(got->reply.count, e.at("count").to_number<std::int32_t>());
    EXPECT_EQ(qel::testing::sha256_hex(got->bytes), e.at("sha256").as_string().c_str());
    const auto& head = e.at("head").as_array();
    for (std::size_t i = 0; i < head.size() && i < static_cast<std::size_t>(got->reply.count);
         ++i) {
        const double want = head[i].to_number<double>();
        if (got->reply.type == 2)
            EXPECT_EQ(static_cast<float>(element(*got, i)), static_cast<float>(want)) << i;
        else
            EXPECT_EQ(element(*got, i), want) << i;
    }
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, AnswersAsExpected) {
    if (GetParam() == kNoCorpus) GTEST_SKIP() << "no reference corpus at " << kCorpus;
    const fs::path folder = kCorpus / GetParam();
    const auto expected = read_json(folder / "expected.json").as_object();
    ScratchDir dir;
    const fs::path file = dir.path() / "result.qel";
    fs::copy_file(folder / expected.at("file").as_string().c_str(),
                  file);  // opening may rewrite it
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);

    Session session(K7M_RUNNER, K7M_LIBRARY);
    EXPECT_TRUE(session.initialize(file.string()).file_found);
    EXPECT_EQ(session.call("GET_PROGRAM"), expected.at("program").as_string().c_str());
    EXPECT_EQ(session.call("GET_TIMESTAMP"), expected.at("timestamp").as_string().c_str());
    // Set up through the linked imports, read through the entry point bound at
    // run time: both must reach the same library instance.
    EXPECT_EQ(session.call("GET_MAXARRS"),
              std::to_string(expected.at("maxarrs").to_number<std::int64_t>()));
    EXPECT_EQ(session.list("GET_HEADER"), strings(expected.at("header")));
    EXPECT_EQ(session.list("GET_GEOMNAMES"), strings(expected.at("geomnames")));
    EXPECT_EQ(session.list("GET_RESNAMES"), strings(expected.at("resnames")));
    EXPECT_EQ(session.list("GET_ARRNAMS"), strings(expected.at("arrnams")));
    for (const auto& [name, numbers] : expected.at("qelnums").as_object()) {
        std::vector<std::int32_t> want;
        for (const auto& n : numbers.as_array()) want.push_back(n.to_number<std::int32_t>());
        EXPECT_EQ(session.qel_numbers(std::string(name)), want) << name;
    }
    const auto& pull_n = expected.at("pull_n").as_object();
    for (const auto& [number, array] : pull_n) {
        SCOPED_TRACE("PULL_ARRAY_N " + std::string(number));
        const std::int32_t n = std::stoi(std::string(number));
        if (!array.is_null()) {
            const auto info = session.array_info(n);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->type, array.at("type").to_number<std::int32_t>());
            EXPECT_EQ(info->count, array.at("count").to_number<std::int32_t>());
        }
        expect_array(session.pull_n(n), array);
    }
    for (const auto& entry : expected.at("pull_index").as_array()) {
        const auto& e = entry.as_object();
        const auto index = e.at("index").to_number<std::int32_t>();
        const std::string name = e.at("name").as_string().c_str();
        SCOPED_TRACE("PULL_ARRAY " + std::to_string(index) + " " + name);
        const auto& n = e.at("n");
        expect_array(session.pull(index, name), n.is_null() ? n : pull_n.at(n.as_string()));
    }
    EXPECT_EQ(session.exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Corpus, ::testing::ValuesIn(corpus_cases()),
                         [](const auto& info) { return info.param; });

}  // namespace
