#include <set>

#include "qellib_fixture.hpp"

namespace qel::qellib::testing {
namespace {

using Messages = QelLibTest;

// Makes slot 1 the current one, holding `unit`, with a current request.
void select_request(int unit, int array, int address, int stored) {
    // Slot numbers in a request count from 1, so slot 1 is slots[0]. The File number in a message
    // comes from this unit, not from the request.
    state().slots[0].unit = unit;
    state().current = Request{.slot = 1, .array = array, .address = address, .stored = stored};
}

// One QLREPT call with its printed lines and returned code. A real integer in value or a real
// string in text fills the variable part of the message; kNoValueInt together with "*DUMMY*"
// passes no value.
struct ReportCase {
    const char* label;
    int ierr;
    const char* routine;
    int value;
    const char* text;
    bool with_request;
    int expected_ierr;
    // Expected lines with dates masked and trailing blanks cut; an empty list means that nothing
    // may be printed.
    std::vector<std::string> lines;
};

// The incoming sign of ierr does not matter: its magnitude picks the message and the severity sets
// the sign that goes back. So 1034 comes back as -1034, while the warning -1012 comes back as
// 1012.
TEST_F(Messages, ReportsAreLaidOutLineByLine) {
    const std::vector<ReportCase> cases = {
        {"context 4 with the request",
         -1025,
         "QLFNFP",
         kNoValueInt,
         "*DUMMY*",
         true,
         -1025,
         {" *** QELLIB ERROR - <DATE> - Routine QLFNFP:",
          " *** File 11 / Array 5 / Address 27 / Elements 10 / Msg_no 1025:",
          " *** Array type mismatch"}},
        {"integer value, no slot current",
         1034,
         "QLFIOP",
         29,
         "*DUMMY*",
         false,
         -1034,
         {" *** QELLIB ERROR - <DATE> - Routine QLFIOP:", " *** File 0 / Msg_no 1034:",
          " *** Cannot open file - Computer's error flag = 29"}},
        {"context 0: no file line",
         1038,
         "QLFIOP",
         10,
         "*DUMMY*",
         false,
         -1038,
         {" *** QELLIB ERROR - <DATE> - Routine QLFIOP:",
          " *** Attempt to open more than 10 QELLIB files simultanously"}},
        {"text value cut after its last non-blank",
         1070,
         "QLCNVD",
         kNoValueInt,
         "HP PA-Risc / HP-UX                      ",
         true,
         -1070,
         {" *** QELLIB ERROR - <DATE> - Routine QLCNVD:", " *** File 11 / Msg_no 1070:",
          " *** Cannot read files generated on HP PA-Risc / HP-UX"}},
        {"no value shows <UNKNOWN>",
         1036,
         "QLIOLD",
         kNoValueInt,
         "*DUMMY*",
         false,
         -1036,
         {" *** QELLIB ERROR - <DATE> - Routine QLIOLD:",
          " *** File 0 / Array 0 / Address 0 / Elements 0 / Msg_no 1036:",
          " *** Cannot read from file - Computer's error flag = <UNKNOWN>"}},
        {"number outside the table",
         999,
         "QELGIN",
         kNoValueInt,
         "*DUMMY*",
         false,
         -999,
         {" *** QELLIB ERROR - <DATE> - Routine QELGIN:",
          " *** Error no       999 (No text defined for this error number)"}},
        {"five-letter routine keeps its blank",
         1045,
         "QLALL ",
         kNoValueInt,
         "*DUMMY*",
         true,
         -1045,
         {" *** QELLIB ERROR - <DATE> - Routine QLALL :",
          " *** File 11 / Array 5 / Address 27 / Elements 10 / Msg_no 1045:",
          " *** Negative word count in FFILE"}},
        {"warning is printed and returns +n",
         -1012,
         "QELCLS",
         kNoValueInt,
         "*DUMMY*",
         true,
         1012,
         {" === QELLIB WARNING - <DATE> - Routine QELCLS:", " === File 11 / Msg_no 1012:",
          " === No QELLIB file open with this number"}},
        {"fatal error only changes marker and name",
         1050,
         "QLPKEY",
         kNoValueInt,
         "*DUMMY*",
         true,
         -1050,
         {" !!! QELLIB FATAL ERROR - <DATE> - Routine QLPKEY:", " !!! File 11 / Msg_no 1050:",
          " !!! Core copy of CHKEY corrupted (overwritten) during execution"}},
        {"information prints nothing by default",
         1001,
         "QELOLD",
         kNoValueInt,
         "*DUMMY*",
         true,
         1001,
         {}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.label);
        // slots[0].unit stays 11 after a case with a request, so the request itself must be
        // cleared for the next case to show File 0.
        state().current = Request{};
        if (c.with_request) select_request(11, 5, 27, 10);
        int ierr = c.ierr;
        QLREPT(ierr, c.routine, 0, c.value, c.text);
        EXPECT_EQ(ierr, c.expected_ierr);
        EXPECT_EQ(take_trimmed(), c.lines);
    }
}

TEST_F(Messages, LinesKeepTheirFixedWidths) {
    select_request(11, 5, 27, 10);
    int ierr = 1025;
    QLREPT(ierr, "QLFNFP", 0, kNoValueInt, kNoValueText);
    // Untrimmed on purpose, since the padding is part of the width being checked.
    const auto lines = take_lines();
    ASSERT_EQ(lines.size(), 3u);
    // Header and context lines: one blank and 79 characters; message: " *** " and 70.
    // (The 17-character date reads "<DATE>" here.)
    EXPECT_EQ(lines[0].size(), 80u - 17u + 6u);
    EXPECT_EQ(lines[1].size(), 80u);
    // 5 characters of " *** " and the 70 of the table text make 75.
    EXPECT_EQ(lines[2].size(), 75u);
}

TEST_F(Messages, ContextLevelsSpellTheirFields) {
    // The unit is negative here to show that its sign is printed as it stands; a failed header
    // read during an open reports File -11 in the same way.
    select_request(-11, 123, 4567, 89);
    auto line = [](int context, int number) {
        std::string l = context_line(3, context, number);
        // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased rather than an exception thrown.
        return l.erase(l.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(line(1, 1020), " *** File -11 / Msg_no 1020:");
    EXPECT_EQ(line(2, 1069), " *** File -11 / Array 123 / Msg_no 1069:");
    // Level 3 alone spells "Msg_no=".
    EXPECT_EQ(line(3, 1036), " *** File -11 / Array 123 / Address 4567 / Msg_no= 1036:");
    EXPECT_EQ(line(4, 1025),
              " *** File -11 / Array 123 / Address 4567 / Elements 89 / Msg_no 1025:");
}

TEST_F(Messages, SilentUnitsStillGiveTheResult) {
    // Unit 0 in both rows switches the output off for all four severities. Callers still depend on
    // ierr, so its sign has to be set even when nothing is printed.
    QELOUT(OutputTable{{{0, 0, 0, 0}, {0, 0, 0, 0}}});
    int ierr = 1025;
    QLREPT(ierr, "QLFNFP", 0, kNoValueInt, kNoValueText);
    EXPECT_EQ(ierr, -1025);
    ierr = -1012;
    QLREPT(ierr, "QLFNFP", 0, kNoValueInt, kNoValueText);
    EXPECT_EQ(ierr, 1012);
    EXPECT_TRUE(take_lines().empty());
}

// The two rows are the first and second unit, the four columns the severities from information to
// fatal. 0 prints nothing, -1 falls back to the unit given to QELINI, and another number names a
// unit.
TEST_F(Messages, RoutingSendsEachSeverityToItsTwoUnits) {
    constexpr int kSecond = 21;
    ASSERT_EQ(platform::unit_open_scratch(kSecond), 0);
    // The routing the listing layer sets: errors on both, info and warnings on the second only.
    QELOUT(OutputTable{{{0, 0, -1, -1}, {kSecond, kSecond, kSecond, kSecond}}});
    int ierr = 1001;
    QLREPT(ierr, "QELOLD", 0, kNoValueInt, kNoValueText);
    // Message 1001 has severity 1, whose first unit is 0, so the default message unit stays empty.
    EXPECT_TRUE(take_lines().empty());
    ierr = 1020;
    QLREPT(ierr, "QLIOLD", 0, kNoValueInt, kNoValueText);
    EXPECT_EQ(take_lines().size(), 3u);
    QLTRAC("QELOLD");
    // The trace line follows the routing of errors, so it reaches the default unit here and the
    // second unit below.
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{"", " *** Error return from QELOLD"}));
    // unit_contents returns everything written to the unit since it was opened, so one copy serves
    // for all three messages.
    const std::string second = platform::unit_contents(kSecond);
    EXPECT_NE(second.find("QELLIB INFO - "), std::string::npos);
    EXPECT_NE(second.find("Routine QLIOLD:"), std::string::npos);
    EXPECT_NE(second.find(" *** Error return from QELOLD"), std::string::npos);
    // The fixture's TearDown closes the message unit but knows nothing of this one.
    platform::unit_close(kSecond);
}

TEST_F(Messages, TraceLineKeepsTheRoutineNameAsGiven) {
    QLTRAC("QLALL ");
    // take_trimmed would strip the very blank under test.
    const auto lines = take_lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"", " *** Error return from QLALL "}));
}

// The codes -991, -992, -993 and -995 each have their own message, whatever the operation was.
// Other codes go by the operation, 1036 for a read and 1035 for a write, with the code's magnitude
// as the error flag: -28 on a write gives 1035 with flag 28.
TEST_F(Messages, TransferFailuresMapToMessages) {
    struct Case {
        int code;
        int operation;
        int expected;
        const char* text;
    };
    const Case cases[] = {
        {-991, kRead, -1041, " *** Illegal file no in FFILE"},
        {-992, kWrite, -1042, " *** Illegal operation code in FFILE"},
        {-993, kRead, -1043, " *** Negative file address in FFILE"},
        {-995, kAllocate, -1045, " *** Negative word count in FFILE"},
        {-36, kRead, -1036, " *** Cannot read from file - Computer's error flag = 36"},
        {-28, kWrite, -1035, " *** Cannot write to file - Computer's error flag = 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Set again for each case, so that the context line does not depend on what QLIOER leaves
        // in the state.
        select_request(11, 5, 27, 10);
        int ierr = c.code;
        QLIOER(ierr, "QELGRE", 0, c.operation);
        EXPECT_EQ(ierr, c.expected);
        const auto lines = take_trimmed();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], " *** File 11 / Array 5 / Address 27 / Elements 10 / Msg_no " +
                                std::to_string(-c.expected) + ":");
        EXPECT_EQ(lines[2], c.text);
    }
}

TEST_F(Messages, TableHoldsEightyEntriesWithTheirSeverities) {
    // 31 of the 80 numbers have no text of their own; they must still fill 70 characters and carry
    // context 0, so no file line is printed for them.
    const std::set<int> undefined = {1005, 1006, 1007, 1008, 1009, 1013, 1014, 1015,
                                     1016, 1017, 1018, 1019, 1044, 1051, 1052, 1053,
                                     1054, 1055, 1056, 1057, 1058, 1059, 1068, 1072,
                                     1073, 1074, 1075, 1076, 1077, 1078, 1079};
    for (int n = 1000; n <= 1079; ++n) {
        SCOPED_TRACE(n);
        const MessageText m = QLMTXT(n);
        EXPECT_EQ(m.text.size(), 70u);
        const bool is_undefined = m.text.starts_with("NOT YET DEFINED ");
        EXPECT_EQ(is_undefined, undefined.count(n) == 1);
        if (is_undefined) {
            EXPECT_EQ(m.context, 0);
        }
        // Severity goes by number range: 1 up to 1009, 2 up to 1019, 4 from 1050 to 1059 and 3
        // elsewhere. For example 1012 is a warning and 1045 an error.
        const int severity = n < 1010 ? 1 : n < 1020 ? 2 : (n >= 1050 && n <= 1059) ? 4 : 3;
        EXPECT_EQ(m.severity, severity);
    }
    EXPECT_EQ(QLMTXT(1031).text, QLMTXT(1030).text);
    EXPECT_EQ(QLMTXT(1064).context, 0);
    EXPECT_EQ(QLMTXT(1069).context, 4);
    // One past the last entry: an unknown number counts as an error, which is why 999 is reported
    // with the error marker and returned negative.
    EXPECT_EQ(QLMTXT(1080).severity, 3);
}

// Mode 1 is the form of the stamps in the file header, mode 2 the form in message headers, which
// mask_date looks for. The second argument is the exact length of the result: longer pads with
// blanks, shorter cuts.
TEST_F(Messages, DateModes) {
    EXPECT_TRUE(fits(QLDATE(1, 16), "dddddddd  dddddd"));
    EXPECT_TRUE(fits(QLDATE(2, 17), "dd-dd-dd dd:dd:dd"));
    EXPECT_EQ(QLDATE(2, 20).substr(17), "   ");
    EXPECT_EQ(QLDATE(1, 8).size(), 8u);
}

}  // namespace
}  // namespace qel::qellib::testing
