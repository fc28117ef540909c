// Files of each analysis program through the runner's sequence: detection,
// recall, every query, and pulls of data arrays of every group.
#include "program_files.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "library_driver.hpp"
#include "library_state.hpp"
#include "qelutility_mod.h"

namespace qel::testing {
namespace {

// One program in one layout; program is the type number that opening such a file must yield, 1, 2
// or 5 in the cases below.
struct Kind {
    ProgramKind kind;
    bool fixed_layout;
    std::int32_t program;
    const char* label;
};

// The driver's lists skip empty slots, while the builder's tables may contain them, so expected
// lists pass through here before they are compared. The argument is taken by value and the
// caller's list stays unchanged.
std::vector<std::string> non_empty(std::vector<std::string> texts) {
    std::erase(texts, std::string());
    return texts;
}

// Writes the file and returns its path; opening it is left to the caller, usually by handing the
// path straight to open_sequence.
std::string opened_file(const ResultFileBuilder& builder, const std::string& name = "result.qel") {
    std::string path = temp_path(name);
    builder.write(path);
    return path;
}

// What the queries must list for a content, as the runner shows it.
std::vector<std::string> expected_results(ProgramKind kind, const ProgramFileContent& c) {
    // The fixed layout has no NDYNRES, NIPRES or NCURGL position.
    if (kind == ProgramKind::Dorven) return c.fixed_layout ? std::vector<std::string>{} : c.dynamic;
    // The lists are compared in order, so the order of insertion is part of the expectation.
    // TIRPAN in the free layout gives nodal, integration, element, global; LANTOR gives the same
    // without integration; the fixed layout leaves nodal and element only.
    std::vector<std::string> names = c.nodal;
    if (!c.fixed_layout) {
        if (kind == ProgramKind::Tirpan)
            names.insert(names.end(), c.integration.begin(), c.integration.end());
    }
    names.insert(names.end(), c.element.begin(), c.element.end());
    if (!c.fixed_layout) names.insert(names.end(), c.global.begin(), c.global.end());
    return names;
}

class EachProgram : public ::testing::TestWithParam<Kind> {};

TEST_P(EachProgram, OpensRecallsAndAnswers) {
    const Kind k = GetParam();
    ProgramFileContent content = sample_content(k.kind);
    content.fixed_layout = k.fixed_layout;
    // The builder is kept after writing because it also supplies the expected answers: table
    // names, table size and the number of each array per step.
    const ResultFileBuilder builder = program_file(k.kind, content);
    fresh_library();
    const Opening opened = open_sequence(opened_file(builder));

    EXPECT_EQ(opened.program, k.program);
    EXPECT_EQ(opened.status, 0) << error_channel();
    EXPECT_EQ(array_names(), non_empty(builder.table_names()));
    // Counts the whole table, including any empty slots that array_names() leaves out, so the two
    // expectations may differ in length.
    EXPECT_EQ(get_narrnames(), builder.table_size());
    EXPECT_EQ(result_names(opened.program), expected_results(k.kind, content));
    // A DORVEN file is expected to give neither header lines nor geometry names, in either layout.
    const bool described = k.kind != ProgramKind::Dorven;
    // The first header entry of the content is not expected among the lines. Taking begin() + 1
    // requires the sample header to have at least one entry.
    EXPECT_EQ(header_lines(), described
                                  ? non_empty({content.header.begin() + 1, content.header.end()})
                                  : std::vector<std::string>{});
    // The fixed layout knows only NNPRES, NELRES and MXSTEP of the parameters read.
    EXPECT_EQ(geometry_names(),
              described && !k.fixed_layout ? content.geometries : std::vector<std::string>{});
    // DORVEN answers one step and one print whatever content.load_steps says.
    if (k.kind == ProgramKind::Dorven) {
        EXPECT_EQ(get_nloadsteps(), 1);
        EXPECT_EQ(get_maxloadprints(), 1);
    } else {
        // In the fixed layout the number of load steps stays 0 while the number of prints still
        // follows the content, so the two values are checked separately.
        EXPECT_EQ(get_nloadsteps(), k.fixed_layout ? 0 : content.load_steps);
        EXPECT_EQ(get_maxloadprints(), content.load_steps);
    }

    // The smaller value limits the search. For LANTOR and TIRPAN in the fixed layout it is 0, so
    // the loop below expects no number for any name; for DORVEN it is 1.
    const int steps = std::min(get_nloadsteps(), get_maxloadprints());
    for (const std::string name :
         {"MSTRU", "TCOORD", "MELTY", "TGLRES", "TTIMES", "TNPRES", "DELVE", "RD", "TELRES",
          "DYNRES", "ICDYNR", "MSCRA", "NOSUCH"}) {
        std::vector<std::int32_t> expected;
        for (int step = 1; step <= steps; ++step) {
            const std::int32_t n = builder.qel_number(name, step);
            // A list ends at the first step without a number or with the number of the step
            // before. An array kept once for all steps, say 15, 15, 15, is therefore listed as
            // just 15, while 20, 21, 0 gives 20, 21.
            if (n == 0 || (!expected.empty() && n == expected.back())) break;
            expected.push_back(n);
        }
        EXPECT_EQ(qel_numbers(name), expected) << name;
    }
    close_sequence();
}

INSTANTIATE_TEST_SUITE_P(Programs, EachProgram,
                         ::testing::Values(Kind{ProgramKind::Lantor, false, 1, "Lantor"},
                                           Kind{ProgramKind::Lantor, true, 1, "LantorFixed"},
                                           Kind{ProgramKind::Tirpan, false, 2, "Tirpan"},
                                           Kind{ProgramKind::Tirpan, true, 2, "TirpanFixed"},
                                           Kind{ProgramKind::Dorven, false, 5, "Dorven"},
                                           Kind{ProgramKind::Dorven, true, 5, "DorvenFixed"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// Copies with memcpy because the byte vector promises no alignment for T. The byte count must be a
// multiple of sizeof(T): 48 bytes read as double give six values.
template <typename T>
std::vector<T> values_of(const Pulled& p) {
    std::vector<T> v(p.bytes.size() / sizeof(T));
    std::memcpy(v.data(), p.bytes.data(), p.bytes.size());
    return v;
}

TEST(ProgramFilePulls, DeliverEveryGroupPerLoadStep) {
    const ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    const ResultFileBuilder builder = tirpan_file(content);
    fresh_library();
    open_sequence(opened_file(builder));
    const std::int32_t two = 2;
    const std::int32_t post_2 = find_qelnum(&two, "TNPRES");
    const std::int32_t rest_2 = find_qelnum(&two, "DELVE");
    const std::int32_t mixed_2 = find_qelnum(&two, "RD");
    // Step 0 reaches a different array of the same name: RD gives -1, 0, 1 here but 2000, 2001,
    // 2002 for step 2.
    const std::int32_t zero = 0;
    const std::int32_t mixed_0 = find_qelnum(&zero, "RD");
    const std::int32_t global = find_qelnum(&two, "TGLRES");
    const std::int32_t exclusive = find_qelnum(&two, "TTIMES");
    ASSERT_NE(post_2, 0);

    const auto post = pull(post_2);
    ASSERT_TRUE(post);
    // Type 3 goes with 8-byte reals and type 2, further down, with 4-byte reals; the template
    // argument of values_of has to follow the type.
    EXPECT_EQ(post->type, 3);
    EXPECT_EQ(values_of<double>(*post), (std::vector<double>{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(values_of<double>(*pull(rest_2)), (std::vector<double>{-20, -19, -18, -17}));
    EXPECT_EQ(values_of<double>(*pull(mixed_2)), (std::vector<double>{2000, 2001, 2002}));
    EXPECT_EQ(values_of<double>(*pull(mixed_0)), (std::vector<double>{-1, 0, 1}));
    // A 64-bit array stored narrow on the file comes out as 32-bit reals.
    const auto narrow = pull(global);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->type, 2);
    EXPECT_EQ(values_of<float>(*narrow), (std::vector<float>{1.5F, -2.25F, 3.0F}));
    EXPECT_EQ(values_of<float>(*pull(exclusive)), (std::vector<float>{0.25F, 1.25F, 2.25F, 3.25F}));
    close_sequence();
}

// A second file opened without finalising the first never shows the first
// file's names, whatever the order of the program types.
TEST(ProgramFileSequence, SecondFileShowsOnlyItsOwnData) {
    const ResultFileBuilder tirpan = tirpan_file(sample_content(ProgramKind::Tirpan));
    ProgramFileContent dorven_content = sample_content(ProgramKind::Dorven);
    const ResultFileBuilder dorven = dorven_file(dorven_content);
    const std::string tirpan_path = opened_file(tirpan, "tirpan.qel");
    const std::string dorven_path = opened_file(dorven, "dorven.qel");
    fresh_library();

    open_sequence(tirpan_path);
    // Without names from the first file, the empty lists expected after the second opening would
    // prove nothing.
    ASSERT_FALSE(geometry_names().empty());
    Opening second = open_sequence(dorven_path);
    EXPECT_EQ(second.program, 5);
    EXPECT_EQ(header_lines(), std::vector<std::string>{});
    EXPECT_EQ(geometry_names(), std::vector<std::string>{});
    // DORVEN names its results through the dynamic list alone, so the count left by the TIRPAN
    // file must have dropped to 0.
    EXPECT_EQ(get_nrestypes(), 0);
    EXPECT_EQ(result_names(5), dorven_content.dynamic);
    EXPECT_EQ(array_names(), non_empty(dorven.table_names()));

    // The opposite direction: now the dynamic names of the DORVEN file must vanish and all the
    // TIRPAN lists must return.
    second = open_sequence(tirpan_path);
    EXPECT_EQ(second.program, 2);
    EXPECT_EQ(get_ndynrestypes(), 0);
    EXPECT_EQ(result_names(2),
              expected_results(ProgramKind::Tirpan, sample_content(ProgramKind::Tirpan)));
    close_sequence();
}

// A file that is no QEL file, opened after one that is (with or without
// finalising in between), answers as an empty file: nothing of the first one
// stays behind in the values its failing steps do not set.
TEST(ProgramFileSequence, AFileThatCannotBeReadShowsNothingOfTheFileBefore) {
    // Two different programs come first because they fill different values: DORVEN the dynamic
    // names, TIRPAN the header, geometry and other result names.
    const std::string previous[] = {
        opened_file(dorven_file(sample_content(ProgramKind::Dorven)), "dorven.qel"),
        opened_file(tirpan_file(sample_content(ProgramKind::Tirpan)), "tirpan.qel"),
    };
    const std::string not_qel = temp_path("text.qel");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library opens it.
    std::ofstream(not_qel) << "no QEL file\n";
    for (const std::string& first : previous) {
        for (const bool finalise : {true, false}) {
            SCOPED_TRACE(first + (finalise ? ", finalised" : ", not finalised"));
            fresh_library();
            open_sequence(first);
            // Proves that the first file left something to forget; otherwise the zero and the
            // empty text expected below would hold trivially.
            ASSERT_GT(get_maxarrs(), 0);
            ASSERT_NE(timestamp(), "");
            if (finalise) close_sequence();
            ::testing::internal::CaptureStdout();  // the library's messages about the file
            const Opening opened = open_sequence(not_qel);
            ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(opened.program, 0);
            EXPECT_EQ(get_maxarrs(), 0);
            EXPECT_EQ(timestamp(), "");
            EXPECT_EQ(header_lines(), std::vector<std::string>{});
            EXPECT_EQ(geometry_names(), std::vector<std::string>{});
            EXPECT_EQ(result_names(opened.program), std::vector<std::string>{});
            EXPECT_EQ(array_names(), std::vector<std::string>{});
            EXPECT_EQ(get_nloadsteps(), 0);
            EXPECT_EQ(qel_numbers("TNPRES"), std::vector<std::int32_t>{});
            close_sequence();
        }
    }
}

// Without element results a file has no ICERES: the TIRPAN recall looks it
// up only when NELRES > 0, the LANTOR recall always and then fails.
TEST(ProgramFileRecalls, OnlyLantorRecallInsistsOnElementNames) {
    for (const ProgramKind kind : {ProgramKind::Tirpan, ProgramKind::Lantor}) {
        ProgramFileContent content = sample_content(kind);
        content.element.clear();
        fresh_library();
        const Opening opened = open_sequence(opened_file(program_file(kind, content)));
        if (kind == ProgramKind::Tirpan) {
            EXPECT_EQ(opened.status, 0) << error_channel();
        } else {
            // The missing name has to show in two ways: a negative status and ICERES in the error
            // text, so a failure for another reason does not pass.
            EXPECT_LT(opened.status, 0);
            EXPECT_NE(error_channel().find("ICERES"), std::string::npos) << error_channel();
        }
        // Applies to the failed LANTOR recall as well: the nodal and global names must still be
        // listed, with only the element names absent.
        EXPECT_EQ(result_names(opened.program), expected_results(kind, content));
        close_sequence();
    }
}

// program_init runs the LANTOR recall for every type but TIRPAN and DORVEN;
// on a LANTOR file (book-keeping at entries 11-13) only that recall fits.
TEST(ProgramInit, ChoosesTheRecallByStoredType) {
    const ProgramFileContent content = sample_content(ProgramKind::Lantor);
    const std::string path = opened_file(lantor_file(content));
    for (const std::int32_t type : {0, 1, 2, 3, 4, 5, 7}) {
        fresh_library();
        // The opening steps are called one by one instead of through open_sequence, because the
        // stored type has to be replaced between detection and recall.
        qelutility_init(path.c_str());
        qellist_init();
        progfind_init();
        // Must follow progfind_init, whose detected type it overwrites, and precede program_init,
        // which chooses the recall by this value.
        core::qelutility().context.program_type = type;
        const std::int32_t status = program_init();
        // Of the types tried, 0, 1, 3, 4 and 7 take the LANTOR recall and succeed on this file; 2
        // and 5 take their own and must fail.
        const bool lantor_recall = type != 2 && type != 5;
        if (lantor_recall) {
            EXPECT_EQ(status, 0) << "type " << type << error_channel();
            EXPECT_EQ(header_lines(),
                      non_empty({content.header.begin() + 1, content.header.end()}));
        } else {
            EXPECT_LT(status, 0) << "type " << type;
        }
        qelutility_finalize();
    }
}

}  // namespace
}  // namespace qel::testing
