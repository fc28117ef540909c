// Recall of data groups: which arrays each instruction brings into the work
// array for a load step, with their values; storage re-use across load steps;
// and the failures that end a recall.
#include <map>
#include <set>
#include <variant>

#include "recall_fixture.hpp"

namespace qel::recall::testing {
namespace {

using qel::testing::Doubles;
using qel::testing::Floats;
using qel::testing::Ints;
using qel::testing::ResultFileBuilder;
using qel::testing::Values;

constexpr int kSteps = 3;

// One array of every group and every type word over three load steps;
// S+RS / S+PO arrays also have their structure-series copy (step 0).
ResultFileBuilder all_groups() {
    ResultFileBuilder b;
    b.add_array("MSTRU", "STRU", "IN", 0, Ints{1, 2, 3});
    b.add_array("TCOORD", "STRU", "DP", 0, Doubles{1.5, -2.5});
    b.add_array("ICTRL", "CTRL", "IN", 0, Ints{11, 12});
    b.add_array("TGLOB", "GLOB", "SP", 0, Floats{0.5f, 1.5f, 2.5f});
    b.add_array("TEXCL", "EXCL", "IN", 0, Ints{50});
    b.add_working("LMS", 4);
    b.add_array("DELVE", "S+RS", "IN", 0, Ints{-1, -2});
    b.add_array("TCURGL", "S+PO", "DP", 0, Doubles{-0.5});
    b.add_name("RKSIG");
    for (int s = 1; s <= kSteps; ++s) {
        b.add_array("TNPRES", "POST", "DP", s, Doubles{s + 0.25, s + 0.5});
        b.add_array("TELRES", "POST", "SP", s, Floats{s * 2.0f});
        b.add_array("RD", "REST", "RE", s, Doubles{s + 0.1, -s - 0.1});
        b.add_array("DELVE", "S+RS", "IN", s, Ints{100 * s, 100 * s + 1});
        b.add_array("TCURGL", "S+PO", "DP", s, Doubles{10.0 * s});
    }
    b.add_blank();
    return b;
}

// The values the builder wrote for an array at a step, as the work array holds
// them after the recall (narrow arrays widened from their 32-bit values).
const std::map<std::string, std::map<int, std::vector<double>>>& written_data() {
    static const std::map<std::string, std::map<int, std::vector<double>>> data = [] {
        std::map<std::string, std::map<int, std::vector<double>>> d;
        d["MSTRU"][0] = {1, 2, 3};
        d["TCOORD"][0] = {1.5, -2.5};
        d["ICTRL"][0] = {11, 12};
        d["TGLOB"][0] = {0.5, 1.5, 2.5};
        d["TEXCL"][0] = {50};
        d["DELVE"][0] = {-1, -2};
        d["TCURGL"][0] = {-0.5};
        for (int s = 1; s <= kSteps; ++s) {
            d["TNPRES"][s] = {s + 0.25, s + 0.5};
            d["TELRES"][s] = {s * 2.0};
            const Floats narrowed = {static_cast<float>(s + 0.1), static_cast<float>(-s - 0.1)};
            d["RD"][s] = std::vector<double>(narrowed.begin(), narrowed.end());
            d["DELVE"][s] = {100.0 * s, 100.0 * s + 1};
            d["TCURGL"][s] = {10.0 * s};
        }
        return d;
    }();
    return data;
}

std::vector<double> written(const std::string& name, int step) {
    return written_data().at(name).at(step);
}

const std::map<std::string, std::string> kTypeOf = {
    {"MSTRU", "IN"}, {"TCOORD", "DP"}, {"ICTRL", "IN"},  {"TGLOB", "SP"},  {"TEXCL", "IN"},
    {"DELVE", "IN"}, {"TCURGL", "DP"}, {"TNPRES", "DP"}, {"TELRES", "SP"}, {"RD", "RE"}};

class GroupRecall : public RecallFixture {
  protected:
    // The array's values in the work array, read through the view its type gives.
    std::vector<double> recalled(const std::string& name) {
        const std::int32_t p = pointer(name);
        const auto count =
            static_cast<std::int64_t>(written_data().at(name).begin()->second.size());
        const std::string& type = kTypeOf.at(name);
        if (type == "IN") {
            const auto v = iwa_.ints(p, count);
            return {v.begin(), v.end()};
        }
        if (type == "SP") {
            const auto v = iwa_.reals(p, count);
            return {v.begin(), v.end()};
        }
        const auto v = iwa_.doubles(p, count);
        return {v.begin(), v.end()};
    }
    int recall(std::string_view instruction, int step) {
        int status = 0;
        qel::recall::ARRECL(iwa_, instruction, step, kQelUnit, kPrintUnit, status);
        return status;
    }
};

struct GroupCase {
    std::string_view instruction;
    int load_step;
    std::map<std::string, int> recalled;  // name -> step whose values it holds
};

TEST_F(GroupRecall, EachInstructionRecallsExactlyItsGroupsForTheLoadStep) {
    const std::vector<GroupCase> cases = {
        // S+RS and S+PO arrays come with the structure data, from the load
        // step's copy; at load step 0 from the structure series.
        {qel::recall::kRecallStructure,
         1,
         {{"MSTRU", 0}, {"TCOORD", 0}, {"DELVE", 1}, {"TCURGL", 1}}},
        {qel::recall::kRecallStructure,
         0,
         {{"MSTRU", 0}, {"TCOORD", 0}, {"DELVE", 0}, {"TCURGL", 0}}},
        {qel::recall::kRecallControl, 1, {{"ICTRL", 0}}},
        {qel::recall::kRecallGlobal, 2, {{"TGLOB", 0}}},
        {qel::recall::kRecallExclusive, 1, {{"TEXCL", 0}}},
        {qel::recall::kRecallResult, 1, {{"TNPRES", 1}, {"TELRES", 1}, {"TCURGL", 1}}},
        {qel::recall::kRecallResult, 3, {{"TNPRES", 3}, {"TELRES", 3}, {"TCURGL", 3}}},
        {qel::recall::kRecallRestart, 2, {{"RD", 2}, {"DELVE", 2}}},
        // Per-step arrays have no number at load step 0; S+RS comes from the structure series.
        {qel::recall::kRecallRestart, 0, {{"DELVE", 0}}},
        {qel::recall::kRecallResult, 0, {{"TCURGL", 0}}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(std::string(c.instruction) + " step " + std::to_string(c.load_step));
        ASSERT_EQ(open(all_groups()), 0) << messages();
        EXPECT_EQ(recall(c.instruction, c.load_step), 0) << messages();
        for (const auto& [name, type] : kTypeOf) {
            const auto it = c.recalled.find(name);
            if (it == c.recalled.end()) {
                EXPECT_EQ(address(name), 0) << name << " should not be booked";
                continue;
            }
            ASSERT_NE(address(name), 0) << name;
            const std::vector<double> want = written(name, it->second);
            EXPECT_EQ(recalled(name), want) << name;
        }
        EXPECT_EQ(address("LMS"), 0);  // working arrays are never recalled
        EXPECT_EQ(messages(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(GroupRecall, LaterLoadStepsReuseTheStorageAndReplaceTheValues) {
    ASSERT_EQ(open(all_groups()), 0) << messages();
    ASSERT_EQ(recall(qel::recall::kRecallStructure, 0), 0);
    const std::int32_t tcurgl = pointer("TCURGL");
    EXPECT_EQ(recalled("TCURGL"), written("TCURGL", 0));
    std::map<std::string, std::int32_t> first;
    for (int step = 1; step <= kSteps; ++step) {
        ASSERT_EQ(recall(qel::recall::kRecallResult, step), 0) << messages();
        for (const std::string name : {"TNPRES", "TELRES", "TCURGL"}) {
            if (step == 1) first[name] = pointer(name);
            EXPECT_EQ(pointer(name), first[name]) << name;
            EXPECT_EQ(recalled(name), written(name, step)) << name;
        }
    }
    // The structure copy and the per-step copies of an S+PO array share one storage.
    EXPECT_EQ(first["TCURGL"], tcurgl);
}

TEST_F(GroupRecall, InstructionIsComparedOnItsFirst25CharactersExactly) {
    ASSERT_EQ(open(all_groups()), 0);
    EXPECT_EQ(recall("**Recall structure data**  and more", 1), 0);
    EXPECT_NE(address("MSTRU"), 0);

    qel::platform::unit_open_scratch(kPrintUnit);
    EXPECT_EQ(recall("**Recall Structure data**", 1), -1);
    EXPECT_EQ(messages(),
              "*** ERROR IN ARRECL ***\nUnknown Instruction      : **Recall Structure data**\n");
    EXPECT_NE(address("TCOORD"), 0);  // the earlier recall is kept
}

TEST_F(GroupRecall, ReadFailureKeepsEarlierArraysAndNamesTheFailingOne) {
    ResultFileBuilder b = all_groups();
    b.omit(b.qel_number("TCOORD", 1));  // the second structure array
    ASSERT_EQ(open(b), 0) << messages();
    int status = -2;  // a failure lowers the caller's status by one
    qel::recall::ARRECL(iwa_, qel::recall::kRecallStructure, 1, kQelUnit, kPrintUnit, status);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(recalled("MSTRU"), written("MSTRU", 0));
    EXPECT_EQ(address("DELVE"), 0);
    const std::string out = messages();
    const std::string tail = "*** ERROR IN ARRECL ***\nOccured during recall  of: TCOORD\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;

    // The data manager has seen no error, so a recall of another group still works,
    // and with a negative caller status the own (blank) buffer is written as an empty line.
    qel::platform::unit_open_scratch(kPrintUnit);
    qel::recall::ARRECL(iwa_, qel::recall::kRecallControl, 1, kQelUnit, kPrintUnit, status);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(messages(), "\n");
}

TEST_F(GroupRecall, AfterADataManagerErrorEveryRecallFailsNamingThePreviousArray) {
    ASSERT_EQ(open(all_groups()), 0);
    ASSERT_EQ(recall(qel::recall::kRecallControl, 1), 0);
    std::int32_t status = 0;
    std::int32_t unused = 0;
    qel::tev::ARPOIN(iwa_, "NOSUCH", unused, 0, status);  // leaves the error counter negative
    qel::platform::unit_open_scratch(kPrintUnit);
    EXPECT_EQ(recall(qel::recall::kRecallStructure, 1), -1);
    const std::string out = messages();
    const std::string tail = "*** ERROR IN ARRECL ***\nOccured during recall  of: ICTRL\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(address("MSTRU"), 0);
}

TEST_F(GroupRecall, EmptySeriesGiveNoNumbersAndNothingIsRead) {
    ResultFileBuilder b = all_groups();
    b.set_numqel(4, 0).set_numqel(5, 0).set_numqel(6, 0);
    ASSERT_EQ(open(b), 0) << messages();
    for (const auto instruction : {qel::recall::kRecallStructure, qel::recall::kRecallResult}) {
        EXPECT_EQ(recall(instruction, 1), 0);
    }
    for (const auto& [name, type] : kTypeOf) EXPECT_EQ(address(name), 0) << name;
}

// Key records from the file that cannot be honoured end the recall with its
// reports, never outside the work array or the file.
TEST_F(GroupRecall, ImpossibleKeyRecordsFailTheRecall) {
    struct Case {
        const char* what;
        int word;
        std::int32_t value;
        const char* tail;
    };
    const std::vector<Case> cases = {
        {"count beyond the work array", 3, 2'000'000'000, "*** ERROR IN ARRECL ***\n"},
        {"negative count", 3, -5, "*** ERROR IN ARRECL ***\n"},
        {"count the file does not hold", 3, 9, "Occured during recall  of: TCOORD\n"},
        {"structure index beyond the directory", 5, 5000, "Occured during recall  of: TCOORD\n"},
        {"unknown type code", 1, 7, "*** ERROR IN ARRECL ***\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultFileBuilder b = all_groups();
        b.set_key_word("TCOORD", c.word, c.value);
        ASSERT_EQ(open(b), 0) << messages();
        EXPECT_EQ(recall(qel::recall::kRecallStructure, 1), -1);
        const std::string out = messages();
        const std::string tail = c.tail;
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace qel::recall::testing
