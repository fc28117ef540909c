// The listing routines against the reference result files: time stamp, highest
// array number, and every pull by number (type, count, first values).
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <boost/json/src.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace qel;

constexpr int kUnit = 11;

json::object load_expected(const std::string& name) {
    std::ifstream in(std::string(QEL_SHARED_DIR) + "/corpus/" + name + "/expected.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str()).as_object();
}

double as_double(const json::value& v) {
    return v.is_double() ? v.as_double() : static_cast<double>(v.to_number<std::int64_t>());
}

class CorpusListing : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qellist_corpus_" + std::to_string(::getpid()) + GetParam());
        fs::create_directories(dir_);
        const fs::path copy = dir_ / "result.qel";
        fs::copy_file(fs::path(QEL_SHARED_DIR) / "corpus" / GetParam() / "result.qel", copy,
                      fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
        qellib::QELINI(0);
        std::string name = copy.string();
        int ierr = 0;
        qellib::QELOLD(kUnit, name, ierr);
        ASSERT_EQ(ierr, 0);
    }
    void TearDown() override {
        int ierr = 0;
        qellib::QELCLS(kUnit, ierr);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_P(CorpusListing, HeaderFieldsMatchTheReference) {
    const json::object expected = load_expected(GetParam());
    std::array<char, qellist::kTimestampLength> stamp{};
    int status = 1;
    qellist::GET_FTIMESTAMP(kUnit, stamp, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text::trim_right({stamp.data(), stamp.size()}),
              std::string(expected.at("timestamp").as_string()));
    std::int32_t highest = -1;
    qellist::GET_ARRAYBOUND(kUnit, highest, status);
    EXPECT_EQ(highest, expected.at("maxarrs").to_number<std::int32_t>());
}

TEST_P(CorpusListing, PullsByNumberMatchTheReference) {
    const json::object expected = load_expected(GetParam());
    for (const auto& [key, want] : expected.at("pull_n").as_object()) {
        SCOPED_TRACE("QEL number " + std::string(key));
        const std::int32_t number = std::stoi(std::string(key));
        std::int32_t type = 0, count = 0;
        std::array<char, qellist::kTypeNameLength> name{};
        int status = 0;
        qellist::GET_ARRINFO(kUnit, number, type, count, name, status);
        if (want.is_null()) {
            // The runner answers "0" for a refused description and for types it does not pull.
            EXPECT_TRUE(status != 0 || type < 1 || type > 3) << "type " << type;
            continue;
        }
        const json::object& w = want.as_object();
        ASSERT_EQ(status, 0);
        ASSERT_EQ(type, w.at("type").to_number<std::int32_t>());
        ASSERT_EQ(count, w.at("count").to_number<std::int32_t>());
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
        const json::array& head = w.at("head").as_array();
        ASSERT_LE(head.size(), values.size());
        for (std::size_t i = 0; i < head.size(); ++i) {
            // Single-precision values are compared as the file's floats.
            const double expected_value =
                type == 2 ? static_cast<float>(as_double(head[i])) : as_double(head[i]);
            EXPECT_EQ(values[i], expected_value) << "element " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusListing,
                         ::testing::Values("plain_qel", "tirpan_basic", "lantor_basic",
                                           "dorven_basic"));

}  // namespace
