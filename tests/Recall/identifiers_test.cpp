// Trimmed length, the fixed identifier table, and structure parameters in
// both layouts of the structure data, with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recall.hpp"
#include "result_file_builder.hpp"
#include "units.hpp"

namespace {

using qel::recall::GTSTRU;
using qel::recall::IDXIST;
using qel::recall::KEYCPY;
using qel::testing::Ints;

constexpr int kUnit = 12;

// Gives each test an empty scratch unit for messages. Opening the unit again within a test
// discards what was written, so out() then shows only the later reports.
class Identifiers : public ::testing::Test {
  protected:
    void SetUp() override { qel::platform::unit_open_scratch(kUnit); }
    void TearDown() override { qel::platform::unit_close(kUnit); }
    static std::string out() { return qel::platform::unit_contents(kUnit); }
};

TEST(Lentrm, GivesThePositionOfTheLastNonBlank) {
    struct Case {
        std::string text;
        int length;
        int expected;
    };
    // The long mixed text has its last non-blank at 30 + 200 + 1 = 231; the blanks inside it do
    // not end the search, and the 29 after it do not count.
    const std::vector<Case> cases = {
        {"AB" + std::string(258, ' '), 260, 2},
        {std::string(260, ' '), 260, 0},
        {std::string(259, ' ') + "x", 260, 260},
        {std::string(30, 'a') + std::string(200, ' ') + "z" + std::string(29, ' '), 260, 231},
        {"A B  ", 5, 3},
        {"ABCDEF", 3, 3},  // only the given length counts
        {"\tX\t", 3, 3},   // only the blank counts as blank
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qel::recall::LENTRM(c.text, c.length), c.expected) << '"' << c.text << '"';
    }
}

// Identifiers are compared in six characters and with their case, so "nnp   " gives 0. The blank
// identifier matches too, and yields the first blank entry, 106.
TEST(FixedTable, PositionsOfIdentifiers) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"NNP   ", 1},   {"DENTSW", 10},  {"NSHSIZ", 30},  {"MXSTEP", 40},  {"LSTSTO", 50},
        {"NJOINT", 60},  {"MXZYB ", 70},  {"ISOLVR", 80},  {"MXUTIL", 90},  {"NMOVNP", 100},
        {"IWINDW", 105}, {"      ", 106}, {"MXSTRU", 110}, {"NELRES", 111}, {"NNPRES", 112},
        {"INPUFO", 116}, {"NNPMAS", 125}, {"NAMD  ", 132}, {"NDYNRE", 0},   {"nnp   ", 0},
    };
    for (const auto& [id, p] : cases) {
        EXPECT_EQ(qel::recall::fixed_identifier_position(id), p) << '"' << id << '"';
    }
}

TEST_F(Identifiers, FixedLayoutReadsByPositionSilently) {
    std::map<int, std::int32_t> values;
    // Each value encodes its own position, so a wrong lookup shows where it read: NAMD stands at
    // 132 and must give 1132.
    for (int p = 1; p <= 200; ++p) values[p] = 1000 + p;
    const Ints s = qel::testing::fixed_structure(values);
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"NNP   ", 1001}, {"NAMD  ", 1132},
        {"MXSTEP", 1040}, {"NDYNRES", 0},  // compared as NDYNRE: not in the table
        {"      ", 1106},                  // the first blank position
        {"LOADST ", 0},
    };
    for (const auto& [id, value] : cases) {
        int status = 0;
        EXPECT_EQ(GTSTRU(s, id, kUnit, status, static_cast<int>(id.size())), value) << id;
        EXPECT_EQ(status, 0);
    }
    // Structure data shorter than the position: 0, never a read past its end.
    int status = 0;
    EXPECT_EQ(GTSTRU(Ints{5, 6}, "NAMD  ", kUnit, status, 6), 0);
    EXPECT_EQ(GTSTRU(Ints{}, "NNP   ", kUnit, status, 6), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out(), "");
}

TEST_F(Identifiers, DirectoryLayoutFindsListedIdentifiers) {
    // The second option lets "mxstep" find MXSTEP; with 0 the case must match. The third is 0 in
    // both, so a miss would be reported and the empty output at the end means something.
    qel::testing::DirectoryOptions upper{kUnit, 1, 0};
    qel::testing::DirectoryOptions exact{kUnit, 0, 0};
    const std::vector<std::pair<std::string, std::int32_t>> params = {
        {"MXSTEP", 4}, {"NCOL", 9}, {"NDYNRES", 3}, {"LOADST", 2}};
    const Ints with_case = qel::testing::directory_structure(params, upper);
    const Ints without_case = qel::testing::directory_structure(params, exact);
    struct Case {
        const Ints* s;
        std::string id;
        std::int32_t value;
    };
    // Leading and trailing blanks do not matter here, and NDYNRES is found with all seven
    // characters, whereas the fixed layout compares only six.
    const std::vector<Case> cases = {
        {&with_case, "MXSTEP", 4},    {&with_case, "mxstep", 4},     {&without_case, "MXSTEP", 4},
        {&without_case, "  NCOL", 9}, {&without_case, "NDYNRES", 3}, {&without_case, "LOADST ", 2},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(GTSTRU(*c.s, c.id, kUnit, status, static_cast<int>(c.id.size())), c.value)
            << c.id;
        EXPECT_EQ(status, 0) << c.id;
    }
    EXPECT_EQ(out(), "");
}

TEST_F(Identifiers, MissingDirectoryParameterIsReportedUnlessSilent) {
    const std::vector<std::pair<std::string, std::int32_t>> params = {{"MXSTEP", 4}};
    // Starting at -1 shows that a miss lowers the caller's status by one, to -2, and does not
    // simply set it to -1.
    int status = -1;
    const Ints loud = qel::testing::directory_structure(params, {kUnit, 0, 0});
    EXPECT_EQ(GTSTRU(loud, "mxstep", kUnit, status, 6), 0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(out(),
              "\n  *** ERROR IN GTSTRU ***\n      PARAMETER NOT FOUND:mxstep\n"
              "      LEAVING GTSTRU\n\n\n\n");

    qel::platform::unit_open_scratch(kUnit);
    // With the third option at 1 a miss still gives 0, but it writes nothing and leaves the status
    // at -2. A caller cannot tell it from a parameter whose value is 0.
    const Ints silent = qel::testing::directory_structure(params, {kUnit, 0, 1});
    EXPECT_EQ(GTSTRU(silent, "NSTEP ", kUnit, status, 6), 0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(out(), "");
}

TEST_F(Identifiers, IllegalIdentifiersAreReportedOnTheDirectoryUnit) {
    // The directory is silent about missing names, yet the illegal identifiers below are still
    // reported: the option does not cover them.
    const Ints s = qel::testing::directory_structure({{"MXSTEP", 4}}, {kUnit, 0, 1});
    // The second word of the structure data is the offset of the directory. IDXIST takes the
    // directory alone, while GTSTRU takes the whole array and finds the directory itself.
    const std::span<const std::int32_t> directory(s.data() + s[1],
                                                  s.size() - static_cast<std::size_t>(s[1]));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"        ", ""},              // all blank: nothing after the colon
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},  // longer than 8: its first L characters
        {"  A B   ", "A B"},           // an inner blank cannot be packed
    };
    // The unit is opened anew for each identifier, so the output compared is exactly one report.
    // It shows the identifier without its surrounding blanks.
    for (const auto& [id, shown] : cases) {
        qel::platform::unit_open_scratch(kUnit);
        EXPECT_EQ(IDXIST(directory, id, static_cast<int>(id.size())), 0) << id;
        EXPECT_EQ(out(),
                  "\n  *** ERROR IN IDXIST  ***\n\n    Illegal Identifier : " + shown + "\n");
    }
    qel::platform::unit_open_scratch(kUnit);
    // "MXSTE" is legal but not listed: a mere prefix does not match, and the result is 0 without a
    // report.
    EXPECT_EQ(IDXIST(directory, "MXSTEP", 6), 3);
    EXPECT_EQ(IDXIST(directory, "MXSTE", 5), 0);
    EXPECT_EQ(out(), "");
}

TEST_F(Identifiers, CorruptDirectoriesAreReadOnlyWithinTheArray) {
    // Each case below spoils one word of its own copy, so the faults do not mix.
    Ints s = qel::testing::directory_structure({{"MXSTEP", 4}}, {kUnit, 0, 1});
    int status = 0;
    Ints far = s;
    far[1] = 1'000'000;  // directory offset beyond the array
    EXPECT_EQ(GTSTRU(far, "MXSTEP", 0, status, 6), 0);
    Ints many = s;
    many[static_cast<std::size_t>(s[1]) + 2] = 1'000'000;  // D(3): more identifiers than held
    // The inflated count does not hide an identifier that is really there; the search for an
    // absent one must stop at the end of the array and give 0.
    EXPECT_EQ(GTSTRU(many, "MXSTEP", 0, status, 6), 4);
    EXPECT_EQ(GTSTRU(many, "NOSUCH", 0, status, 6), 0);
    Ints negative = s;
    negative[1] = -7;
    EXPECT_EQ(GTSTRU(negative, "MXSTEP", 0, status, 6), 0);
}

// Each named data-manager number takes the record of the first file entry of
// its name; unnamed numbers, names the file lacks and records that would not
// fit are left as they were.
TEST(Keycpy, CopiesTheFirstFileRecordOfEachName) {
    // Names take two words and, in this call, records two as well. File entries 3 and 4 are both
    // named (1, 2), so number 1 receives 10, 11 and not 20, 21. Entry 2 is unnamed but has a
    // record, 0, 1, which must not reach the unnamed number 2.
    const std::vector<std::int32_t> file_names{5, 6, 0, 0, 1, 2, 1, 2, 3, 4};
    const std::vector<std::int32_t> file_keys{50, 51, 0, 1, 10, 11, 20, 21, 30, 31};
    const std::vector<std::int32_t> dm_names{1, 2, 0, 0, 3, 4, 7, 8, 5, 6, 1, 2};
    // Six records of two words would need 12 words. With 11, the sixth does not fit, so its one
    // remaining word keeps -1 even though its name (1, 2) is on the file. The name (7, 8) is not
    // on the file, so number 4 keeps -1 as well.
    std::vector<std::int32_t> dm_keys(11, -1);
    KEYCPY(dm_keys, dm_names, 6, file_keys, file_names, 5, 2);
    EXPECT_EQ(dm_keys, (std::vector<std::int32_t>{10, 11, -1, -1, 30, 31, -1, -1, 50, 51, -1}));
    std::vector<std::int32_t> unnamed(4, -1);
    // Both numbers are unnamed here, and the file's own unnamed entry must not count as a match.
    KEYCPY(unnamed, std::vector<std::int32_t>{0, 0, 0, 0}, 2, file_keys, file_names, 5, 2);
    EXPECT_EQ(unnamed, (std::vector<std::int32_t>(4, -1)));
}

}  // namespace
