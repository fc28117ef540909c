// Broken and inconsistent result files: every one goes through the whole
// opening sequence and every query without a crash or a read outside the
// arrays; failures show on the error channel and in program_init's result,
// and every count handed out matches what the queries then write.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>

#include "library_driver.hpp"
#include "program_files.hpp"
#include "qel_writer.hpp"
#include "qelutility_mod.h"

namespace qel::testing {
namespace {

// Fills `count` slots of `width` through `fill` and checks that nothing
// beyond them was written.
template <typename Fill>
void expect_exact_slots(std::int32_t count, std::size_t width, Fill fill, const char* what) {
    // The sign is tested before the cast, because a negative count turned into std::size_t would
    // ask for an enormous buffer. Three header slots of 257 give 771 used bytes, with the 64 guard
    // bytes starting at offset 771.
    const std::size_t used = count > 0 ? static_cast<std::size_t>(count) * width : 0;
    std::vector<char> buffer(used + 64, 'x');
    if (count > 0) fill(buffer.data());
    // Building the string with an explicit length keeps zero bytes in the comparison, so even a
    // stray terminator just past the last slot shows up.
    EXPECT_EQ(std::string(buffer.data() + used, 64), std::string(64, 'x')) << what;
}

// Every query and listing export, as a client might call them.
void exercise_everything() {
    timestamp();
    get_nloadsteps();
    get_nloadprints();
    expect_exact_slots(3, 257, get_header, "header");
    expect_exact_slots(get_ngeoms(), 257, get_geomnames, "geometries");
    expect_exact_slots(get_nrestypes(), 41, get_resnames, "results");
    expect_exact_slots(get_ndynrestypes(), 81, get_dynresnames, "dynamic results");
    expect_exact_slots(get_narrnames(), 9, get_arrnams, "array names");
    // The answers are dropped on purpose: these calls only have to return, whatever state the
    // opening left, while exact answers are checked by each case's own check.
    for (const char* name : {"MSTRU", "ICTEXT", "TNPRES", "NOSUCH", ""}) {
        find_arrnam(name);
        find_arrnum(name);
        qel_numbers(name);
    }
    qellist_dump();
    // The range starts below zero and ends one past the library's own maximum, so numbers outside
    // the table are asked for as well; a maximum of 400 would give -1 to 401.
    for (std::int32_t n = -1; n <= get_maxarrs() + 1; ++n) {
        // Both start at zero in each round, so a number for which the call writes nothing fails
        // the test below instead of reusing the previous array's values.
        std::int32_t type = 0, count = 0;
        char type_name[24];
        qellist_arrinfo(&type, &count, &n, type_name);
        // Only plausible arrays are pulled: a reported count of 400'000'000, such as the damaged
        // directory entry claims, fails the upper bound and no pull is tried.
        if (type >= 1 && type <= 3 && count > 0 && count < 1'000'000) pull(n);
    }
}

// One damaged file and what it must lead to. The entries below are filled by position, so a field
// added or moved here has to be added or moved in each of them.
struct Broken {
    const char* label;
    ProgramKind kind;
    std::function<void(ProgramFileContent&)> change_content;
    std::function<void(ResultFileBuilder&)> change_builder;
    bool recall_fails;
    const char* on_channel;  // expected on the error channel, or null
    // Runs after the opening and before the general queries; null when the status and the channel
    // text say enough.
    std::function<void()> check;
};

// The test calls both changes without asking whether they are set, and an empty std::function
// would throw, so a case without a change passes one of these.
void no_content_change(ProgramFileContent&) {}
void no_builder_change(ResultFileBuilder&) {}

// The order matters: the first two are the nodal results, which the case with a negative NNPRES
// expects to lose, leaving five of seven.
const std::vector<std::string> kSampleResults = {
    "Displacement", "Rotation", "Stress at integration points", "Element forces", "Total load",
    "Reaction sum", "Energy"};

std::vector<Broken> broken_files() {
    return {
        {"HeaderTextShorterThanFourLines", ProgramKind::Tirpan,
         [](ProgramFileContent& c) {
             Ints codes = char_codes("Title", 256);
             const Ints cut = char_codes("Line two cut", 44);
             codes.insert(codes.end(), cut.begin(), cut.end());
             c.arrays["ICTEXT"] = codes;
         },
         no_builder_change, false, nullptr,
         [] { EXPECT_EQ(header_lines(), std::vector<std::string>{"Line two cut"}); }},
        {"MoreGeometriesThanStored", ProgramKind::Tirpan,
         [](ProgramFileContent& c) { c.parameters["NELGRP"] = 50; }, no_builder_change, false,
         nullptr,
         [] {
             EXPECT_EQ(geometry_names(),
                       (std::vector<std::string>{"Bottom plating", "Web frames"}));
         }},
        {"GeometryNamesWithoutLength", ProgramKind::Tirpan,
         [](ProgramFileContent& c) { c.parameters["LENCGR"] = 0; }, no_builder_change, false,
         "   Inpus string has illegal length            :         0",
         [] {
             EXPECT_EQ(get_ngeoms(), 2);
             EXPECT_EQ(geometry_names(), std::vector<std::string>{});
         }},
        {"MoreNodalResultsThanStored", ProgramKind::Tirpan,
         [](ProgramFileContent& c) { c.parameters["NNPRES"] = 100000; }, no_builder_change, false,
         nullptr, [] { EXPECT_EQ(result_names(2), kSampleResults); }},
        {"NegativeResultCount", ProgramKind::Tirpan,
         [](ProgramFileContent& c) { c.parameters["NNPRES"] = -3; }, no_builder_change, false,
         nullptr,
         [] {
             EXPECT_EQ(get_nrestypes(), 5);
             EXPECT_EQ(result_names(2),
                       std::vector<std::string>(kSampleResults.begin() + 2, kSampleResults.end()));
         }},
        // Found by fuzz_library: the recall added the four counts in 32 bits.
        {"ResultCountsSummingPastTheLargestInteger", ProgramKind::Tirpan,
         [](ProgramFileContent& c) {
             c.parameters["NNPRES"] = 2'000'000'000;
             c.parameters["NIPRES"] = 2'000'000'000;
             c.parameters["NELRES"] = 2'000'000'000;
         },
         no_builder_change, false, nullptr, [] { EXPECT_EQ(result_names(2), kSampleResults); }},
        {"MoreDynamicResultsThanStored", ProgramKind::Dorven,
         [](ProgramFileContent& c) { c.parameters["NDYNRES"] = 99; }, no_builder_change, false,
         nullptr,
         [] {
             EXPECT_EQ(result_names(5),
                       (std::vector<std::string>{"Heave amplitude", "Pitch amplitude"}));
         }},
        {"NameArrayMissingOnFile", ProgramKind::Tirpan, no_content_change,
         [](ResultFileBuilder& b) { b.omit(b.qel_number("ICNRES", 0)); }, true,
         "Occured during recall  of: ICNRES",
         // The recall ends at ICNRES: its storage holds no names, and the
         // arrays after it were never booked.
         [] { EXPECT_EQ(result_names(2), std::vector<std::string>{}); }},
        {"HugeNameCountInRecord101", ProgramKind::Tirpan, no_content_change,
         [](ResultFileBuilder& b) { b.set_numqel(8, 2'000'000'000); }, true, nullptr,
         [] { EXPECT_LE(get_narrnames(), 400); }},
        {"Record103Truncated", ProgramKind::Lantor, no_content_change,
         [](ResultFileBuilder& b) { b.truncate_book_record(103, 30); }, true, nullptr,
         [] {
             EXPECT_EQ(get_narrnames(), 15);
             EXPECT_EQ(array_names(),
                       (std::vector<std::string>{"NUMQEL", "KEYQEL", "IARRNM", "MSTRU", "ICTEXT"}));
         }},
        {"WrongQelBase", ProgramKind::Tirpan, no_content_change,
         [](ResultFileBuilder& b) { b.set_numqel(10, 99); }, true, "*** ERROR IN ARINI1 ***",
         nullptr},
        {"Record101Missing", ProgramKind::Dorven, no_content_change,
         [](ResultFileBuilder& b) { b.omit(101); }, true, "*** ERROR IN GTAQEL ***",
         [] {
             EXPECT_EQ(get_narrnames(), 0);
             EXPECT_EQ(result_names(0), std::vector<std::string>{});
         }},
        {"IllegalPackedName", ProgramKind::Tirpan, no_content_change,
         [](ResultFileBuilder& b) { b.set_name_words(b.table_entry("MSTRU"), 99999999, 99999999); },
         true, nullptr, [] { EXPECT_EQ(find_arrnam("MSTRU"), -1); }},
    };
}

class BrokenFile : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenFile, GoesThroughEverythingAndReports) {
    const Broken& broken = GetParam();
    ProgramFileContent content = sample_content(broken.kind);
    // Content is changed before the builder is made from it, the builder afterwards, so the second
    // change can contradict what the content implies.
    broken.change_content(content);
    ResultFileBuilder builder = program_file(broken.kind, content);
    broken.change_builder(builder);
    const std::string path = temp_path("broken.qel");
    builder.write(path);

    // The queries take no file argument and answer from state inside the library, so each case
    // needs a fresh one or it could see the previous file's tables.
    fresh_library();
    // File-library errors reach standard output while qellist_init's routing
    // holds; keep them out of the test log.
    ::testing::internal::CaptureStdout();
    const Opening opened = open_sequence(path);
    ::testing::internal::GetCapturedStdout();
    if (broken.recall_fails) {
        EXPECT_LT(opened.status, 0);
    } else {
        EXPECT_EQ(opened.status, 0) << error_channel();
    }
    // The check and the channel are read before exercise_everything, whose deliberate bad requests
    // could otherwise supply the expected message.
    if (broken.check) broken.check();
    if (broken.on_channel != nullptr) {
        EXPECT_NE(error_channel().find(broken.on_channel), std::string::npos) << error_channel();
    }
    exercise_everything();
    close_sequence();
}

INSTANTIATE_TEST_SUITE_P(Variants, BrokenFile, ::testing::ValuesIn(broken_files()),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// Files that are no result files at all, or damaged below the book-keeping.
TEST(DamagedFile, EmptyGarbageAndLyingDirectory) {
    const std::string empty = temp_path("empty.qel");
    { std::ofstream(empty, std::ios::binary); }
    const std::string garbage = temp_path("garbage.qel");
    {
        std::ofstream out(garbage, std::ios::binary);
        // A fixed pattern keeps failures repeatable: the bytes begin 7, 138, 13, and as 131 is
        // odd, each run of 256 holds every byte value once.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    // A directory entry that claims far more elements than the file holds.
    const std::string lying = temp_path("lying.qel");
    const ResultFileBuilder builder = tirpan_file(sample_content(ProgramKind::Tirpan));
    builder.write(lying);
    const std::int32_t ictext = builder.qel_number("ICTEXT", 0);
    std::array<std::int32_t, 4> entry = read_mfp_entry(lying, ictext);
    // The first two words stay as read and only the last two are inflated, so the entry is wrong
    // in its sizes alone.
    patch_mfp_entry(lying, ictext, {entry[0], entry[1], 400'000'000, 400'000'000});
    const std::array<std::int32_t, 4> names = read_mfp_entry(lying, 103);
    // The value still fits a signed 32-bit integer, whose limit is 2'147'483'647, but doubling it
    // does not, so size arithmetic is put to the test too.
    patch_mfp_entry(lying, 103, {names[0], names[1], 2'000'000'000, 2'000'000'000});

    for (const std::string& path : {empty, garbage, lying}) {
        SCOPED_TRACE(path);
        fresh_library();
        ::testing::internal::CaptureStdout();
        const Opening opened = open_sequence(path);
        ::testing::internal::GetCapturedStdout();
        // EXPECT rather than ASSERT lets the queries and the closing run even when the status is
        // wrong, so the next path does not start with this one open.
        EXPECT_LT(opened.status, 0);
        exercise_everything();
        close_sequence();
    }
}

}  // namespace
}  // namespace qel::testing
