// Every reference file through the runner's opening sequence and every query,
// compared with the answers written independently of this library.
#include <gtest/gtest.h>

#include <boost/json/src.hpp>
#include <cstring>
#include <fstream>
#include <sstream>

#include "library_driver.hpp"
#include "qelutility_mod.h"
#include "sha256.hpp"

namespace qel::testing {
namespace {
namespace json = boost::json;

json::object load_expected(const std::string& dir) {
    std::ifstream in(dir + "/expected.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str()).as_object();
}

std::vector<std::string> strings(const json::value& v) {
    std::vector<std::string> out;
    for (const json::value& item : v.as_array()) out.emplace_back(item.as_string());
    return out;
}

std::vector<std::int32_t> numbers(const json::value& v) {
    std::vector<std::int32_t> out;
    for (const json::value& item : v.as_array())
        out.push_back(static_cast<std::int32_t>(item.to_number<std::int64_t>()));
    return out;
}

double element(const Pulled& p, std::size_t i) {
    if (p.type == 1) {
        std::int32_t v;
        std::memcpy(&v, p.bytes.data() + 4 * i, 4);
        return v;
    }
    if (p.type == 2) {
        float v;
        std::memcpy(&v, p.bytes.data() + 4 * i, 4);
        return v;
    }
    double v;
    std::memcpy(&v, p.bytes.data() + 8 * i, 8);
    return v;
}

void expect_pull(const std::string& number, const json::value& expected) {
    SCOPED_TRACE("PULL_ARRAY_N " + number);
    const std::optional<Pulled> got = pull(std::stoi(number));
    if (expected.is_null()) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    ASSERT_TRUE(got.has_value());
    const json::object& e = expected.as_object();
    EXPECT_EQ(got->type, e.at("type").to_number<std::int64_t>());
    EXPECT_EQ(got->count, e.at("count").to_number<std::int64_t>());
    EXPECT_EQ(sha256_hex(std::as_bytes(std::span(got->bytes))),
              std::string(e.at("sha256").as_string()));
    const json::array& head = e.at("head").as_array();
    for (std::size_t i = 0; i < head.size() && i < static_cast<std::size_t>(got->count); ++i) {
        EXPECT_DOUBLE_EQ(element(*got, i), head[i].to_number<double>()) << "element " << i;
    }
}

class CorpusCase : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusCase, AnswersAsTheReference) {
    const std::string dir = std::string(QEL_SHARED_DIR "/corpus/") + GetParam();
    const json::object expected = load_expected(dir);
    fresh_library();
    const Opening opened = open_sequence(temp_copy(dir + "/result.qel"));

    EXPECT_EQ(program_name(opened.program), std::string(expected.at("program").as_string()));
    EXPECT_EQ(timestamp(), std::string(expected.at("timestamp").as_string()));
    EXPECT_EQ(get_maxarrs(), expected.at("maxarrs").to_number<std::int64_t>());
    EXPECT_EQ(header_lines(), strings(expected.at("header")));
    EXPECT_EQ(geometry_names(), strings(expected.at("geomnames")));
    EXPECT_EQ(result_names(opened.program), strings(expected.at("resnames")));
    EXPECT_EQ(array_names(), strings(expected.at("arrnams")));
    for (const auto& [name, list] : expected.at("qelnums").as_object()) {
        EXPECT_EQ(qel_numbers(std::string(name)), numbers(list)) << "GET_QELNUMS " << name;
    }
    // Pulls by index before pulls by number: the latter close the result file.
    for (const json::value& item : expected.at("pull_index").as_array()) {
        const json::object& p = item.as_object();
        const auto index = p.at("index").to_number<std::int64_t>();
        const std::vector<std::int32_t> list = qel_numbers(std::string(p.at("name").as_string()));
        const bool inside = index >= 0 && index < static_cast<std::int64_t>(list.size());
        if (p.at("n").is_null()) {
            EXPECT_FALSE(inside) << p.at("name").as_string() << " index " << index;
        } else {
            ASSERT_TRUE(inside) << p.at("name").as_string() << " index " << index;
            EXPECT_EQ(std::to_string(list[static_cast<std::size_t>(index)]),
                      std::string(p.at("n").as_string()));
        }
    }
    for (const auto& [number, pulled] : expected.at("pull_n").as_object())
        expect_pull(std::string(number), pulled);
    close_sequence();
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusCase,
                         ::testing::Values("tirpan_basic", "lantor_basic", "dorven_basic",
                                           "plain_qel", "not_qel"));

}  // namespace
}  // namespace qel::testing
