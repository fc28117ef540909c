/*
 * Finds the reference cases in the corpus folder and turns the expected.json of each into a
 * CorpusCase. The names from corpus_case_names lead to load_corpus_case, which reads the JSON
 * object and hands it to parse_case. A missing corpus is reported through a placeholder name and a
 * skip message, while a damaged case throws. Boost.JSON is compiled here through its src.hpp,
 * which may be included in only one source file of a program.
 */
#include "corpus.hpp"

#include <algorithm>
#include <boost/json/src.hpp>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qel::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

json::object read_expected(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    json::value parsed = json::parse(text.str());
    if (!parsed.is_object()) throw std::runtime_error(file.string() + " is not a JSON object");
    return std::move(parsed.as_object());
}

std::vector<std::string> strings(const json::value& v) {
    std::vector<std::string> out;
    for (const json::value& item : v.as_array()) out.emplace_back(item.as_string());
    return out;
}

std::int32_t integer(const json::value& v) {
    // to_number takes an integer stored in any JSON number form, so 3.0 is accepted while 3.5
    // throws.
    return static_cast<std::int32_t>(v.to_number<std::int64_t>());
}

std::vector<std::int32_t> integers(const json::value& v) {
    std::vector<std::int32_t> out;
    for (const json::value& item : v.as_array()) out.push_back(integer(item));
    return out;
}

// JSON object keys are strings, so array numbers used as keys arrive as text; stol throws when no
// number can be read.
std::int32_t number_key(std::string_view key) {
    return static_cast<std::int32_t>(std::stol(std::string(key)));
}

std::optional<ExpectedArray> expected_array(const json::value& v) {
    // A null is a recorded result without an array. It stays distinct from a number that is not
    // listed at all, for which pull_of throws.
    if (v.is_null()) return std::nullopt;
    const json::object& o = v.as_object();
    ExpectedArray a;
    a.type = integer(o.at("type"));
    a.count = integer(o.at("count"));
    a.sha256 = std::string(o.at("sha256").as_string());
    for (const json::value& h : o.at("head").as_array()) a.head.push_back(h.to_number<double>());
    return a;
}

CorpusCase parse_case(const std::string& name, const fs::path& folder, const json::object& e) {
    CorpusCase c;
    c.name = name;
    c.result_file = folder / std::string(e.at("file").as_string());
    c.program = std::string(e.at("program").as_string());
    c.timestamp = std::string(e.at("timestamp").as_string());
    c.maxarrs = integer(e.at("maxarrs"));
    c.header = strings(e.at("header"));
    c.geomnames = strings(e.at("geomnames"));
    c.resnames = strings(e.at("resnames"));
    c.arrnams = strings(e.at("arrnams"));
    // The pairs go into the case in the order in which the JSON file lists them.
    for (const auto& [key, list] : e.at("qelnums").as_object())
        c.qelnums.emplace_back(std::string(key), integers(list));
    for (const auto& [key, pulled] : e.at("pull_n").as_object())
        c.pull_n.emplace_back(number_key(key), expected_array(pulled));
    for (const json::value& item : e.at("pull_index").as_array()) {
        const json::object& p = item.as_object();
        // The number starts out empty and stays so when "n" is null. Otherwise "n" holds the
        // number as a string, unlike "index", which is a JSON number.
        ExpectedIndexPull pull{std::string(p.at("name").as_string()), integer(p.at("index")),
                               std::nullopt};
        if (!p.at("n").is_null()) pull.number = number_key(p.at("n").as_string());
        c.pull_index.push_back(std::move(pull));
    }
    // This key is optional and leaves the member at its default when absent; the keys read with
    // at() are required and throw when missing.
    if (const json::value* modifies = e.if_contains("modifies_file"))
        c.modifies_file = modifies->as_bool();
    return c;
}

}  // namespace

// The returned reference points into this case, so it must not outlive it.
const std::optional<ExpectedArray>& CorpusCase::pull_of(std::int32_t number) const {
    for (const auto& [n, array] : pull_n)
        if (n == number) return array;
    throw std::out_of_range("corpus case " + name + " lists no pull of " + std::to_string(number));
}

fs::path corpus_folder() {
    return fs::path(QEL_CORPUS_DIR);
}

bool corpus_present() {
    std::error_code ec;
    return fs::is_directory(corpus_folder(), ec);
}

std::string corpus_skip_message() {
    const std::string folder = corpus_folder().string();
    if (!corpus_present())
        return "reference corpus not found at " + folder + " (set QEL_CORPUS_DIR): skipped";
    return "reference corpus at " + folder + " holds no cases: skipped";
}

std::vector<std::string> corpus_case_names() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. The check for expected.json has its own code, so a failure there skips one entry
    // without ending the loop.
    for (fs::directory_iterator it(corpus_folder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (fs::exists(it->path() / "expected.json", ignored))
            names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> corpus_params() {
    return corpus_params(corpus_case_names());
}

std::vector<std::string> corpus_params(std::vector<std::string> wanted) {
    // The result is never empty. The caller has to recognise kNoCorpus before loading, since it
    // does not name a case folder.
    if (!corpus_present() || wanted.empty()) return {std::string(kNoCorpus)};
    return wanted;
}

CorpusCase load_corpus_case(const std::string& name) {
    const fs::path folder = corpus_folder() / name;
    try {
        return parse_case(name, folder, read_expected(folder / "expected.json"));
    } catch (const std::exception& e) {
        // The exceptions derived from std::exception leave as runtime_error with the case name in
        // front, so callers cannot tell their original types apart.
        throw std::runtime_error("corpus case " + name + ": " + e.what());
    }
}

void copy_result_file(const CorpusCase& c, const fs::path& target) {
    fs::copy_file(c.result_file, target, fs::copy_options::overwrite_existing);
    // copy_file can carry over the permissions of its source, so a copy of a read-only corpus file
    // might refuse changes. Adding owner read and write lets a test modify the copy.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace qel::testing
