// The reference corpus of result files with their expected answers, for the
// suites that check against it. The folder is fixed when the project is
// configured (cache variable QEL_CORPUS_DIR); without it the corpus tests are
// skipped with one line that names the folder, and nothing here throws while
// tests are being listed.
//
//   class Corpus : public ::testing::TestWithParam<std::string> {};
//   TEST_P(Corpus, Answers) {
//       QEL_SKIP_WITHOUT_CORPUS(GetParam());
//       const CorpusCase c = load_corpus_case(GetParam());
//       ...
//   }
//   INSTANTIATE_TEST_SUITE_P(Reference, Corpus, ::testing::ValuesIn(corpus_params()),
//                            CorpusCaseName{});
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::testing {

// What a pull by number must deliver.
struct ExpectedArray {
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::string sha256;        // of count x element size bytes, little-endian
    std::vector<double> head;  // the first values
};

// A pull by index: the array of QEL number `number`, or the reply "0" when
// there is none.
struct ExpectedIndexPull {
    std::string name;
    std::int32_t index = 0;
    std::optional<std::int32_t> number;
};

// One case of the corpus and what a freshly started runner answers for it.
struct CorpusCase {
    std::string name;
    std::filesystem::path result_file;
    std::string program;
    std::string timestamp;
    std::int32_t maxarrs = 0;
    std::vector<std::string> header, geomnames, resnames, arrnams;
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> qelnums;
    // In the order of the reference; no value where the reply is "0".
    std::vector<std::pair<std::int32_t, std::optional<ExpectedArray>>> pull_n;
    std::vector<ExpectedIndexPull> pull_index;
    bool modifies_file = false;

    // The expected pull of QEL number `number` (no value: the reply "0");
    // throws std::out_of_range when the reference does not list the number.
    const std::optional<ExpectedArray>& pull_of(std::int32_t number) const;
};

// The test parameter that stands for "no corpus": the only one there is when
// the folder is absent.
inline constexpr std::string_view kNoCorpus = "no_corpus";

// The corpus folder this build was configured with.
std::filesystem::path corpus_folder();

// Whether the folder exists.
bool corpus_present();

// The line a skipped corpus test shows.
std::string corpus_skip_message();

// The names of the case folders, sorted; empty when the folder is absent.
std::vector<std::string> corpus_case_names();

// Test parameters: the names of all case folders, or `wanted` as given; just
// kNoCorpus when the folder is absent. Never throws.
std::vector<std::string> corpus_params();
std::vector<std::string> corpus_params(std::vector<std::string> wanted);

// Names a parameterised test after its case:
//   INSTANTIATE_TEST_SUITE_P(Reference, Suite, ::testing::ValuesIn(corpus_params()),
//                            CorpusCaseName{});
struct CorpusCaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return info.param;
    }
};

// Reads one case; throws std::runtime_error when it is missing or malformed.
CorpusCase load_corpus_case(const std::string& name);

// Copies the case's result file to `target` (opening a file may rewrite it),
// readable and writable by its owner.
void copy_result_file(const CorpusCase& c, const std::filesystem::path& target);

}  // namespace qel::testing

// Skips the current test, naming the folder, when `param` is kNoCorpus.
#define QEL_SKIP_WITHOUT_CORPUS(param)                             \
    do {                                                           \
        if ((param) == ::qel::testing::kNoCorpus)                  \
            GTEST_SKIP() << ::qel::testing::corpus_skip_message(); \
    } while (false)
