// Scoring of array-name lists against the three programs' name tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixed_text.hpp"
#include "program_tables.hpp"
#include "qelutility_mod.h"

namespace qel::core {
namespace {

// Checks how a list of array names is scored against the program tables and turned into a program
// type. names_of takes the non-blank names out of a table, and operator+ and lower build variants
// of them. One test pins the table sizes and the scores of blank names; the other runs a case list
// whose outcomes rest on those scores.
std::vector<std::string> names_of(const NameTable& table, const std::string& suffix = "") {
    std::vector<std::string> names;
    for (const std::string_view entry : table.entries) {
        const std::string_view name = text::trim_right(entry);
        if (!name.empty()) names.push_back(std::string(name) + suffix);
    }
    return names;
}

// Takes a by value, so the case list can reuse the same lists, and keeps duplicates, which the
// case with every name twice depends on.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> lower(std::vector<std::string> names) {
    for (std::string& n : names) std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    return names;
}

TEST(ProgramDetection, TableSizesAndBlankEntries) {
    EXPECT_EQ(lantor_table().entries.size(), 55U);
    EXPECT_EQ(dorven_table().entries.size(), 17U);
    EXPECT_EQ(tirpan_table().entries.size(), 387U);
    EXPECT_EQ(names_of(lantor_table()).size(), 39U);
    EXPECT_EQ(names_of(dorven_table()).size(), 6U);
    EXPECT_EQ(names_of(tirpan_table()).size(), 376U);
    // A blank name finds every blank entry, once each.
    const std::vector<std::string> blank{"", "        "};
    // 55 entries less 39 names leave 16 blank ones. The two blank spellings together still score
    // 16, not 32.
    EXPECT_FLOAT_EQ(score_table(lantor_table(), blank), 16.0F / 55.0F);
    EXPECT_FLOAT_EQ(score_table(dorven_table(), blank), 11.0F / 17.0F);
    EXPECT_FLOAT_EQ(score_table(tirpan_table(), blank), 11.0F / 387.0F);
}

TEST(ProgramDetection, TypeByList) {
    const std::vector<std::string> blank{""};
    const auto lantor = names_of(lantor_table());
    const auto dorven = names_of(dorven_table());
    const auto tirpan = names_of(tirpan_table());
    // Blank entries decide several cases: a lone blank name scores 11/17 = 0.65 for DORVEN but
    // 16/55 = 0.29 for LANTOR, while the six DORVEN names alone reach 6/17 = 0.35, which is too
    // low for a type.
    const struct {
        const char* label;
        std::vector<std::string> names;
        std::int32_t type;
    } cases[] = {
        {"no names", {}, QEL_PROGRAM_UNKNOWN},
        {"only a blank name", blank, QEL_PROGRAM_DORVEN},
        {"DORVEN names without a blank", dorven, QEL_PROGRAM_UNKNOWN},
        {"DORVEN names and a blank", dorven + blank, QEL_PROGRAM_DORVEN},
        {"LANTOR ties DORVEN at 1.0: the earlier table stays", lantor + dorven + blank,
         QEL_PROGRAM_LANTOR},
        {"TIRPAN names and a blank", tirpan + blank, QEL_PROGRAM_TIRPAN},
        {"every name twice counts once", dorven + dorven, QEL_PROGRAM_UNKNOWN},
        {"names in lower case are not found", lower(lantor), QEL_PROGRAM_UNKNOWN},
        {"longer names never match six-character entries", names_of(lantor_table(), "X") + blank,
         QEL_PROGRAM_DORVEN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detect_program(c.names), c.type) << c.label;
        // Asking again must give the same type, so nothing may carry over from the first call.
        EXPECT_EQ(detect_program(c.names), c.type) << c.label << " (again)";
    }
}

}  // namespace
}  // namespace qel::core
