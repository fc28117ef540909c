// The library on a result file served from memory answers exactly as on the
// same bytes on disk: every query, every array, and what opening writes back.
#include "memory_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "library_driver.hpp"
#include "program_files.hpp"
#include "qel_writer.hpp"
#include "qelutility_mod.h"

namespace qel::testing {
namespace {

// A name no file system holds, so that only the memory file can answer.
constexpr const char* kMemoryName = "/nonexistent-qel-memory/result.qel";

// Reads the whole file in binary mode, so no byte is translated on the way. A path that cannot be
// opened gives an empty vector and no error of its own; expect_memory_answers_as_disk checks for
// that before it relies on the bytes.
std::vector<std::byte> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
    const auto bytes = std::as_bytes(std::span(chars));
    return {bytes.begin(), bytes.end()};
}

// All that one session answered, kept by value so that the disk run can still be compared after
// fresh_library has started the memory run.
struct Answers {
    Opening opened;
    std::string stamp;
    std::int32_t maxarrs = 0;
    std::vector<std::string> header, geometries, results, names;
    std::vector<std::vector<std::int32_t>> numbers;
    std::vector<std::optional<Pulled>> pulls;
    std::string errors;
};

// The order matters: fresh_library first, so that nothing of an earlier run is counted, then every
// query between opening and closing. The error channel is read last, so messages written while
// finalising are compared too.
Answers answers_of(const std::string& path) {
    fresh_library();
    Answers a;
    a.opened = open_sequence(path);
    a.stamp = timestamp();
    a.maxarrs = get_maxarrs();
    a.header = header_lines();
    a.geometries = geometry_names();
    a.results = result_names(a.opened.program);
    a.names = array_names();
    // One list per entry of names, at the same position; the two runs' numbers can only match if
    // their names came in the same order.
    for (const std::string& name : a.names) a.numbers.push_back(qel_numbers(name));
    // Starts at -1 and ends one past the highest number, so refused numbers are compared as well
    // as valid ones. With maxarrs 200 this pulls -1 to 201, 203 pulls in all; the cap of 2000
    // bounds the loop for large files.
    for (std::int32_t n = -1; n <= std::min(a.maxarrs, 2000) + 1; ++n) a.pulls.push_back(pull(n));
    close_sequence();
    a.errors = error_channel();
    return a;
}

void expect_same(const Answers& disk, const Answers& memory) {
    EXPECT_EQ(memory.opened.program, disk.opened.program);
    EXPECT_EQ(memory.opened.status, disk.opened.status);
    EXPECT_EQ(memory.stamp, disk.stamp);
    EXPECT_EQ(memory.maxarrs, disk.maxarrs);
    EXPECT_EQ(memory.header, disk.header);
    EXPECT_EQ(memory.geometries, disk.geometries);
    EXPECT_EQ(memory.results, disk.results);
    EXPECT_EQ(memory.names, disk.names);
    EXPECT_EQ(memory.numbers, disk.numbers);
    // The loop indexes both vectors by the size of the disk one, so unequal sizes have to stop the
    // comparison here.
    ASSERT_EQ(memory.pulls.size(), disk.pulls.size());
    for (std::size_t i = 0; i < disk.pulls.size(); ++i) {
        // Pulls began at number -1, so index 0 is number -1 and index 2 is number 1.
        SCOPED_TRACE("array number " + std::to_string(static_cast<int>(i) - 1));
        // Both sides are dereferenced below, which is only valid once they agree on having a
        // value.
        ASSERT_EQ(memory.pulls[i].has_value(), disk.pulls[i].has_value());
        if (!disk.pulls[i]) continue;
        EXPECT_EQ(memory.pulls[i]->type, disk.pulls[i]->type);
        EXPECT_EQ(memory.pulls[i]->count, disk.pulls[i]->count);
        EXPECT_TRUE(memory.pulls[i]->bytes == disk.pulls[i]->bytes);
    }
    EXPECT_EQ(memory.errors, disk.errors);
}

// Runs the file at `path` from disk and, from its original bytes, from memory;
// returns what the disk gave, for the caller to check that the run saw a file.
Answers expect_memory_answers_as_disk(const std::string& path) {
    // Read before the disk run, because opening may rewrite the file and the memory run must start
    // from the same bytes as the disk run did.
    const std::vector<std::byte> original = file_bytes(path);
    EXPECT_FALSE(original.empty());
    Answers disk = answers_of(path);
    platform::put_memory_file(kMemoryName, original);
    const Answers memory = answers_of(kMemoryName);
    // Looked up after the memory run and before the name is removed. The comparison below reads
    // the disk file again, so both sides are the bytes a run left behind, not the original ones.
    const auto written = platform::find_memory_file(kMemoryName);
    platform::remove_memory_file(kMemoryName);
    // The library wrote its file back the same way (opening may rewrite a file).
    EXPECT_TRUE(written != nullptr && written->bytes == file_bytes(path))
        << "the bytes after the run differ";
    expect_same(disk, memory);
    return disk;
}

struct Fixture {
    const char* name;
    ProgramKind kind;
    bool fixed_layout;
    int big_endian_code;  // 0: little-endian
};

// GoogleTest finds this overload through the namespace of Fixture and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

class EachFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(EachFixture, MemoryAnswersAsDisk) {
    const Fixture f = GetParam();
    ProgramFileContent content = sample_content(f.kind);
    content.fixed_layout = f.fixed_layout;
    const std::string path = temp_path("result.qel");
    program_file(f.kind, content).write(path);
    // Converts the file in place before either run, so disk and memory both start from the
    // big-endian bytes.
    if (f.big_endian_code != 0) convert_to_big_endian(path, f.big_endian_code);
    // The library saw a file: the comparison is not one of two failures.
    EXPECT_GT(expect_memory_answers_as_disk(path).names.size(), 1u);
}

TEST(PlainFile, MemoryAnswersAsDiskInEveryVersionAndByteOrder) {
    // Variant 0 keeps the file as written, 8 and 12 are the codes given to convert_to_big_endian,
    // and -1 selects version zero.
    for (const int variant : {0, 8, 12, -1}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        const std::vector<std::int32_t> ints{1, -2, 3};
        const std::vector<double> doubles{3.25, -1e300};
        const std::string path = temp_path("plain.qel");
        // The numbers 1, 70 and 130 leave wide gaps, so the pulls also cover numbers between
        // arrays that were never added.
        QelFileBuilder(200)
            .add_ints(1, ints)
            .add_doubles(70, doubles)
            .add_chars(130, "A B")
            .write(path);
        if (variant > 0) convert_to_big_endian(path, variant);
        if (variant < 0) to_version_zero(path);
        const Answers disk = expect_memory_answers_as_disk(path);
        ASSERT_TRUE(disk.pulls[2].has_value());  // array 1, after -1 and 0
        // The count is in elements, not bytes: three for the three values of ints.
        EXPECT_EQ(disk.pulls[2]->count, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EachFixture,
                         ::testing::Values(Fixture{"lantor", ProgramKind::Lantor, false, 0},
                                           Fixture{"lantor_fixed", ProgramKind::Lantor, true, 0},
                                           Fixture{"lantor_be", ProgramKind::Lantor, false, 12},
                                           Fixture{"tirpan", ProgramKind::Tirpan, false, 0},
                                           Fixture{"tirpan_fixed", ProgramKind::Tirpan, true, 0},
                                           Fixture{"tirpan_be8", ProgramKind::Tirpan, false, 8},
                                           Fixture{"dorven", ProgramKind::Dorven, false, 0},
                                           Fixture{"dorven_fixed", ProgramKind::Dorven, true, 0},
                                           Fixture{"dorven_be", ProgramKind::Dorven, false, 12}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, MemoryAnswersAsDisk) {
    // Has to come before load_corpus_case, which needs the corpus to be there.
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const CorpusCase c = load_corpus_case(GetParam());
    // Works on a copy, since opening may rewrite the file and the corpus must stay as it is.
    // Checking maxarrs against the stored case rules out two runs that agree only because both
    // failed.
    EXPECT_EQ(expect_memory_answers_as_disk(temp_copy(c.result_file.string())).maxarrs, c.maxarrs);
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusFile, ::testing::ValuesIn(corpus_params()),
                         CorpusCaseName{});

}  // namespace
}  // namespace qel::testing
