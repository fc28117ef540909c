#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "fixed_text.hpp"
#include "qellib_fixture.hpp"
#include "sha256.hpp"

namespace qel::qellib::test {
namespace {

namespace fs = std::filesystem;
using boost::property_tree::ptree;

const fs::path kCorpus = fs::path(QEL_SHARED_DIR) / "corpus";

class Corpus : public QelLibTest {
  protected:
    // Opening may rewrite a file, so every case works on a private copy.
    std::string copy_of(const std::string& name) {
        const std::string p = path(name + ".qel");
        fs::copy_file(kCorpus / name / "result.qel", p, fs::copy_options::overwrite_existing);
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
        return p;
    }

    static ptree expected(const std::string& name) {
        ptree tree;
        boost::property_tree::read_json((kCorpus / name / "expected.json").string(), tree);
        return tree;
    }

    static int header_number(int first, int width) {
        std::string field(static_cast<std::size_t>(width), ' ');
        int ierr = 0;
        QELHDR(11, field, first, first + width - 1, ierr);
        return text::read_int(field).value_or(-1);
    }
};

std::vector<std::string> corpus_cases() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (entry.is_directory() && fs::exists(entry.path() / "result.qel")) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Corpus, EveryFileOpensAndEveryEntryCanBeInquired) {
    const auto names = corpus_cases();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string p = copy_of(name);
        if (name == "not_qel") {
            EXPECT_EQ(open_old(11, p), -1020);
            EXPECT_EQ(take_trimmed().at(2), " *** File is not a QELLIB file");
            continue;
        }
        ASSERT_EQ(open_old(11, p), 0);
        const int mfpmax = header_number(125, 8);
        ASSERT_GT(mfpmax, 0);
        for (int n = 1; n <= mfpmax; ++n) {
            int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
            QELIFP(11, n, address, type, allocated, stored, ierr);
            ASSERT_EQ(ierr, 0) << "array " << n;
        }
        EXPECT_TRUE(take_lines().empty());
        EXPECT_EQ(close(11), 0);
    }
}

// Reads `count` elements of `type` and returns their bytes and first values.
template <class T, class Reader>
std::pair<std::string, std::vector<double>> pull(Reader read, int count, int number, int& ierr) {
    std::vector<T> data(static_cast<std::size_t>(count));
    read(std::span<T>(data), count, number, 11, ierr);
    return {qel::testing::sha256_hex(std::as_bytes(std::span(data))),
            std::vector<double>(data.begin(), data.end())};
}

TEST_F(Corpus, PulledArraysMatchTheirDigests) {
    for (const std::string& name : corpus_cases()) {
        if (name == "not_qel") continue;
        SCOPED_TRACE(name);
        const ptree tree = expected(name);
        ASSERT_EQ(open_old(11, copy_of(name)), 0);
        int checked = 0;
        for (const auto& [number_text, pull_entry] : tree.get_child("pull_n")) {
            if (pull_entry.data() == "null") continue;
            const int number = std::stoi(number_text);
            const int type = pull_entry.get<int>("type");
            const int count = pull_entry.get<int>("count");
            SCOPED_TRACE(number);
            int address = 0, file_type = 0, allocated = 0, stored = 0, ierr = 0;
            QELIFP(11, number, address, file_type, allocated, stored, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(file_type, type);
            EXPECT_EQ(stored, count);
            std::pair<std::string, std::vector<double>> got;
            if (type == kInteger) got = pull<std::int32_t>(QELGIN, allocated, number, ierr);
            if (type == kReal) got = pull<float>(QELGRE, allocated, number, ierr);
            if (type == kDouble) got = pull<double>(QELGDP, allocated, number, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(got.first, pull_entry.get<std::string>("sha256"));
            std::size_t i = 0;
            for (const auto& [unused, head] : pull_entry.get_child("head")) {
                ASSERT_LT(i, got.second.size());
                EXPECT_EQ(got.second[i++], head.get_value<double>());
            }
            ++checked;
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(close(11), 0);
    }
}

}  // namespace
}  // namespace qel::qellib::test
