// One result file of each program in every form a reader meets besides the
// one written here: big-endian storage formats and older library versions
// (version 0 with its directory entries out of place). Each must answer
// exactly as the file as written does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library_driver.hpp"
#include "program_files.hpp"
#include "qel_writer.hpp"
#include "qelutility_mod.h"

namespace qel::testing {
namespace {

enum class Form { BigEndian12, BigEndian8, Version1, Version0 };

struct FormCase {
    ProgramKind kind;
    Form form;
    const char* label;
};

// Changes the file in place and keeps its path. Every form needs a case here, since a value
// without one would leave the file as written; the test checks that the bytes did change.
void rewrite(const std::string& path, Form form) {
    switch (form) {
        case Form::BigEndian12:
            convert_to_big_endian(path, 12);
            break;
        case Form::BigEndian8:
            convert_to_big_endian(path, 8);
            break;
        case Form::Version1:
            set_version(path, 1);
            break;
        case Form::Version0:
            to_version_zero(path);
            break;
    }
}

// Serves only to compare two files byte by byte; a file that cannot be opened gives an empty
// vector.
std::vector<char> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Everything the runner would hand out for a file.
struct Answers {
    Opening opened;
    std::int32_t maxarrs = 0;
    std::vector<std::string> header, geometries, results, arrays;
    std::vector<std::vector<std::int32_t>> qel_numbers;
    std::vector<std::optional<Pulled>> pulls;  // QEL numbers 1 ... maxarrs
};

// The names come from the caller, not from the file's own list, so both files are asked the same
// questions even if one of them fails to list its arrays.
Answers answers_for(const std::string& path, const std::vector<std::string>& names) {
    fresh_library();
    Answers a;
    a.opened = open_sequence(path);
    a.maxarrs = get_maxarrs();
    a.header = header_lines();
    a.geometries = geometry_names();
    a.results = result_names(a.opened.program);
    a.arrays = array_names();
    for (const std::string& name : names) a.qel_numbers.push_back(qel_numbers(name));
    // Starts at 1, so number n is stored at index n - 1, and runs to maxarrs without a cap.
    for (std::int32_t n = 1; n <= a.maxarrs; ++n) a.pulls.push_back(pull(n));
    close_sequence();
    return a;
}

class EachForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(EachForm, AnswersAsTheFileAsWritten) {
    const FormCase c = GetParam();
    ProgramFileContent content = sample_content(c.kind);
    // Beyond two directory pages, with arrays 64 and 128 present: the entries
    // version 0 keeps out of place.
    content.directory_size = 200;
    content.load_steps = 12;
    const ResultFileBuilder builder = program_file(c.kind, content);
    const std::string written = temp_path("written.qel");
    const std::string other = temp_path("other.qel");
    // Both files come from the same builder, so whatever differs between them afterwards was done
    // by rewrite.
    builder.write(written);
    builder.write(other);
    if (c.form == Form::Version0) {
        // Makes sure that entry 128 is really in use; an empty one would leave the displaced
        // entries of version 0 untested.
        ASSERT_NE(read_mfp_entry(written, 128)[0], 0);
    }
    rewrite(other, c.form);
    // If the rewrite changed nothing, the test would compare the file with itself and pass without
    // meaning.
    ASSERT_NE(bytes_of(other), bytes_of(written));

    const std::vector<std::string> names = builder.table_names();
    const Answers want = answers_for(written, names);
    const Answers got = answers_for(other, names);
    EXPECT_EQ(got.opened.program, want.opened.program);
    // Compared with 0 rather than with the other run, so that two openings failing alike do not
    // count as agreement.
    EXPECT_EQ(got.opened.status, 0) << error_channel();
    EXPECT_EQ(got.maxarrs, want.maxarrs);
    EXPECT_EQ(got.header, want.header);
    EXPECT_EQ(got.geometries, want.geometries);
    EXPECT_EQ(got.results, want.results);
    EXPECT_EQ(got.arrays, want.arrays);
    EXPECT_EQ(got.qel_numbers, want.qel_numbers);
    // The loop uses one index for both vectors and dereferences both pulls, so a difference in
    // size, or below in presence, ends the test at once.
    ASSERT_EQ(got.pulls.size(), want.pulls.size());
    int pulled = 0;
    for (std::size_t i = 0; i < want.pulls.size(); ++i) {
        SCOPED_TRACE("QEL number " + std::to_string(i + 1));
        ASSERT_EQ(got.pulls[i].has_value(), want.pulls[i].has_value());
        if (!want.pulls[i]) continue;
        EXPECT_EQ(got.pulls[i]->type, want.pulls[i]->type);
        EXPECT_EQ(got.pulls[i]->count, want.pulls[i]->count);
        EXPECT_EQ(got.pulls[i]->bytes, want.pulls[i]->bytes);
        // Counts the arrays really compared. If every number were refused on both sides the loop
        // would find no difference, and only the check after it would fail.
        ++pulled;
    }
    EXPECT_GT(pulled, 0);
}

// Each program appears once in a big-endian form and once in an older version; version 1 is
// covered by DORVEN alone, version 0 by the other two.
INSTANTIATE_TEST_SUITE_P(
    Forms, EachForm,
    ::testing::Values(FormCase{ProgramKind::Lantor, Form::BigEndian12, "LantorBigEndian12"},
                      FormCase{ProgramKind::Tirpan, Form::BigEndian8, "TirpanBigEndian8"},
                      FormCase{ProgramKind::Dorven, Form::BigEndian12, "DorvenBigEndian12"},
                      FormCase{ProgramKind::Lantor, Form::Version0, "LantorVersion0"},
                      FormCase{ProgramKind::Tirpan, Form::Version0, "TirpanVersion0"},
                      FormCase{ProgramKind::Dorven, Form::Version1, "DorvenVersion1"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace qel::testing
