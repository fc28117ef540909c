#include "fixed_text.hpp"
#include "qel_writer.hpp"
#include "qellib_fixture.hpp"

namespace qel::qellib::testing {
namespace {

using qel::testing::QelFileBuilder;

class OpenCreate : public QelLibTest {
  protected:
    // A small valid file: 64 arrays, array 1 = {1, 2, 3}.
    std::string good_file(const std::string& name = "good.qel") {
        std::string p = path(name);
        const std::int32_t values[] = {1, 2, 3};
        QelFileBuilder(64).add_ints(1, values).write(p);
        return p;
    }

    static bool all_slots_free() {
        for (const Slot& s : state().slots) {
            // Unit 0 marks a free slot. A negative unit, as held while a file is being opened,
            // counts as in use.
            if (s.unit != 0) return false;
        }
        return true;
    }
};

// The directory (MFP) starts at record 3, after two header records of 512 bytes. An entry takes 16
// bytes, so a record holds 32: 100 arrays need 4 records and the next free record is 3 + 4 = 7.
// The file itself grows by whole pages of 64 entries, two records each, so even one array gives 2
// + 2 = 4 records although the directory length is 1.
TEST_F(OpenCreate, NewFileLayoutFollowsTheMaximumNumberOfArrays) {
    struct Case {
        int max_arrays;
        int mfpnxt;
        int mfp_length;
        std::size_t records;
    };
    const Case cases[] = {
        {64, 5, 2, 4}, {100, 7, 4, 6}, {32, 4, 1, 4}, {1, 4, 1, 4}, {65, 6, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_arrays);
        std::string name = path("new" + std::to_string(c.max_arrays) + ".qel");
        int ierr = 0;
        QELNEW(11, name, "NEW", c.max_arrays, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(state().slots[0].unit, 11);
        // The access value of a file created by QELNEW.
        EXPECT_EQ(state().slots[0].access, 3);
        ASSERT_EQ(close(11), 0);
        EXPECT_EQ(file_bytes(name).size(), c.records * 512);
        // Columns 117 to 176 hold, in order, the directory address, the maximum and current number
        // of arrays, the next free record, the blocks reallocated, the consistency flag, the
        // directory length and the final 512. The widths add up to 60, and a change to one of them
        // shifts all that follow.
        const std::string numbers = text::int_field(3, 8) + text::int_field(c.max_arrays, 8) +
                                    text::int_field(0, 8) + text::int_field(c.mfpnxt, 8) +
                                    text::int_field(0, 8) + text::int_field(0, 4) +
                                    text::int_field(c.mfp_length, 8) + text::int_field(512, 8);
        EXPECT_EQ(header_text(name, 117, 176), numbers);
    }
    EXPECT_TRUE(take_lines().empty());
}

TEST_F(OpenCreate, NewHeaderTextAndZeroDirectory) {
    std::string name = path("h.qel");
    int ierr = 0;
    QELNEW(11, name, "new", 64, ierr);
    ASSERT_EQ(ierr, 0);
    // Taken before the close, because closing frees the slot that holds it.
    const std::string stamp = state().slots[0].open_stamp;
    ASSERT_EQ(close(11), 0);
    const std::string head = header_text(name, 1, 116);
    // The creation stamp stands in columns 61 to 76. The two stamps after it, for the last write
    // and the last read, stay at their zero form, and both lock keys are 0.
    EXPECT_EQ(head, "QELLIB     2   1" + text::padded("PC / DIGITAL Visual Fortran", 40) + "  14" +
                        stamp + "  000000  000000  000000  000000   0   0");
    EXPECT_TRUE(fits(stamp, "dddddddd  dddddd"));
    EXPECT_EQ(header_text(name, 177, 1024), std::string(848, ' '));
    const std::vector<char> bytes = file_bytes(name);
    // The header fills the first 1024 bytes; the rest is the directory, where zero entries mean
    // arrays that were never allocated.
    EXPECT_TRUE(std::all_of(bytes.begin() + 1024, bytes.end(), [](char c) { return c == 0; }));
}

// The first letter of the status decides, in either case: N needs a missing file, O an existing
// one, and U accepts an existing file here. An array count below 1 is refused for both N and U.
TEST_F(OpenCreate, CreateRefusesBadStatusAndSize) {
    struct Case {
        const char* status;
        int max_arrays;
        bool existing;
        int ierr;
        // A failed open gives 5: three message lines, then the blank line and trace line from the
        // caller. Status and size errors give 2, a message without a file line.
        std::size_t lines;  // printed lines, trace lines included
    };
    const Case cases[] = {
        {"X", 10, false, -1040, 2}, {"", 10, false, -1040, 2},   {"N", 0, false, -1046, 2},
        {"u", -3, false, -1046, 2}, {"Old", 5, false, -1034, 5}, {"new", 5, true, -1034, 5},
        {"Unknown", 5, true, 0, 0}, {"o", 5, true, 0, 0},        {"n", 5, false, 0, 0},
    };
    // Numbers the names so that no case finds a file left by an earlier one, which would upset
    // those that expect it to be missing.
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.status << "\" " << c.max_arrays);
        std::string name = path("c" + std::to_string(k++) + ".qel");
        // good_file puts the directory in front itself, so the directory and its separator are cut
        // off here.
        if (c.existing) good_file(name.substr(dir_.string().size() + 1));
        int ierr = 0;
        QELNEW(11, name, c.status, c.max_arrays, ierr);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(take_lines().size(), c.lines);
        // Called for refused cases too, which is harmless: closing a unit that is not open returns
        // 0 and prints nothing.
        close(11);
        EXPECT_TRUE(all_slots_free());
    }
}

// A blank name is replaced by one built from the unit, so unit 11 gives qel011.qel. A given name
// loses its blanks at both ends, and either way the caller's string is updated.
TEST_F(OpenCreate, NamesAreNormalised) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The default name has no directory, so the file has to lie in the current one.
    std::filesystem::current_path(dir_);
    QelFileBuilder(4).write("qel011.qel");
    std::string name = "   ";
    int ierr = 0;
    QELOLD(11, name, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(name, "qel011.qel");
    close(11);
    name = "   qel011.qel   ";
    // Opened on unit 12 to show that the given name wins over the one the unit number would
    // produce.
    QELOLD(12, name, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(name, "qel011.qel");
    close(12);
    // TearDown deletes dir_, and the current directory is shared by the whole process, so it must
    // not stay there.
    std::filesystem::current_path(before);
}

// The open fails before any slot becomes current, hence File 0 in the message. Flag 2 is the
// system's "no such file" error.
TEST_F(OpenCreate, MissingFileIsRefusedAndLeavesTheSlotFree) {
    EXPECT_EQ(open_old(11, path("none.qel")), -1034);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLFIOP:",
                                  " *** File 0 / Msg_no 1034:",
                                  " *** Cannot open file - Computer's error flag = 2",
                                  "",
                                  " *** Error return from QELOLD",
                              }));
    EXPECT_TRUE(all_slots_free());
}

// Every case damages one field of a fresh valid file with 64 arrays. Numeric fields read blanks as
// 0, so a blank MFPMAX is refused as 0 and not as a decode error, while "  1x" cannot be decoded.
// MFPCUR may equal MFPMAX: 64 passes and 65 is refused.
TEST_F(OpenCreate, HeaderRulesApplyInOrder) {
    struct Case {
        // Header column where the patch begins, counted from 1.
        int first;
        const char* text;
        int ierr;
        // Null when the file must open without a message.
        const char* message;
    };
    const Case cases[] = {
        {1, "QELLIB01", -1020, "File is not a QELLIB file"},
        {7, "x ", -1020, "File is not a QELLIB file"},
        {9, "   3", -1029, "Too new QELLIB file (version 3) - update program"},
        {13, "  1x", -1064, "Inconsistent CHKEY: Decode error - Computer's error flag=5001"},
        {113, "  -x", -1064, "Inconsistent CHKEY: Decode error - Computer's error flag=5001"},
        {117, "       1", -1060, "Inconsistent CHKEY: MFPADR = 1 is illegal"},
        {125, "        ", -1061, "Inconsistent CHKEY: MFPMAX = 0 is illegal"},
        {133, "      -1", -1062, "Inconsistent CHKEY: MFPCUR = -1 is illegal"},
        {133, "      65", -1062, "Inconsistent CHKEY: MFPCUR = 65 is illegal"},
        {141, "       3", -1063, "Inconsistent CHKEY: MFPNXT = 3 is illegal"},
        {149, "  abc   ", -1064, "Inconsistent CHKEY: Decode error - Computer's error flag=5001"},
        {57, "  ab", -1064, "Inconsistent CHKEY: Decode error - Computer's error flag=5001"},
        // Rules met by the smallest legal values.
        {117, "       2", 0, nullptr},
        {133, "      64", 0, nullptr},
        {109, "   7", 0, nullptr},
        {57, "  15", 0, nullptr},
        {57, "   5", 0, nullptr},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " '" << c.text << "'");
        const std::string p = good_file("rule" + std::to_string(k++) + ".qel");
        qel::testing::patch_header(p, c.first, c.text);
        EXPECT_EQ(open_old(11, p), c.ierr);
        const auto lines = take_trimmed();
        if (c.message == nullptr) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(close(11), 0);
        } else {
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0], " *** QELLIB ERROR - <DATE> - Routine QLIOLD:");
            EXPECT_EQ(lines.back(), " *** Error return from QELOLD");
            // Searched for by text, since its position varies: message 1064 has context 0 and so
            // no file line before it, while 1020 has one.
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(" *** ") + c.message),
                      lines.end());
        }
        EXPECT_TRUE(all_slots_free());
    }
}

// An unreadable storage code is noticed after the header has passed its checks. The open then
// returns an error yet keeps the slot, so the caller must still close the unit, unlike the
// refusals above.
TEST_F(OpenCreate, UnreadableStorageFormatLeavesTheFileOpen) {
    const std::string p = good_file();
    qel::testing::patch_header(p, 57, "   9");
    EXPECT_EQ(open_old(11, p), -1070);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLCNVD:",
                                  " *** File 11 / Msg_no 1070:",
                                  " *** Cannot read files generated on CRAY / Unicos",
                                  "",
                                  " *** Error return from QLIOLD",
                                  "",
                                  " *** Error return from QELOLD",
                              }));
    // Every directory page refuses the pair again.
    int a = 0, t = 0, al = 0, st = 0, ierr = 0;
    // Reaches the first directory page, which cannot be converted either, so an inquiry fails with
    // the same code as the open.
    QELIFP(11, 1, a, t, al, st, ierr);
    EXPECT_EQ(ierr, -1070);
    EXPECT_EQ(state().slots[0].unit, 11);
    EXPECT_EQ(close(11), 0);
    EXPECT_TRUE(all_slots_free());
}

TEST_F(OpenCreate, BrokenFilesDoNotUseUpTheTable) {
    const std::string bad = good_file("bad.qel");
    qel::testing::patch_header(bad, 1, "QELLIB01");
    // The slot table holds 10 files. If a refused open kept its slot, the eleventh round would
    // fail with -1038 instead of -1020.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(open_old(11, bad), -1020);
        const auto lines = take_trimmed();
        EXPECT_EQ(lines, (std::vector<std::string>{
                             " *** QELLIB ERROR - <DATE> - Routine QLIOLD:",
                             " *** File 0 / Msg_no 1020:",
                             " *** File is not a QELLIB file",
                             "",
                             " *** Error return from QELOLD",
                         }));
        EXPECT_TRUE(all_slots_free());
        // The unit must be released as well as the slot, because the next round opens on the same
        // number.
        EXPECT_EQ(platform::connected_unit(11), nullptr);
    }
    EXPECT_EQ(open_old(11, good_file()), 0);
    EXPECT_EQ(close(11), 0);
}

// 700 bytes cover the first 512-byte record but not the second, so the header read fails part-way.
// QLGKEY reports while the slot still holds the negative unit of an unfinished open; QLIOLD
// reports after the slot was given up, with File 0 and no error flag of its own.
TEST_F(OpenCreate, TruncatedHeaderIsReportedTwice) {
    const std::string p = path("short.qel");
    std::ofstream(p) << std::string(700, 'Q');
    EXPECT_EQ(open_old(11, p), -1036);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLGKEY:",
                                  " *** File -11 / Array 0 / Address 0 / Elements 0 / Msg_no 1036:",
                                  " *** Cannot read from file - Computer's error flag = 61",
                                  " *** QELLIB ERROR - <DATE> - Routine QLIOLD:",
                                  " *** File 0 / Array 0 / Address 0 / Elements 0 / Msg_no 1036:",
                                  " *** Cannot read from file - Computer's error flag = <UNKNOWN>",
                                  "",
                                  " *** Error return from QELOLD",
                              }));
    EXPECT_TRUE(all_slots_free());
}

// Ten opens fill the table; they may all name the same file, since the unit is what must be
// unique.
TEST_F(OpenCreate, TableLimitsAndUnitsInUse) {
    const std::string p = good_file();
    for (int unit = 1; unit <= 10; ++unit) ASSERT_EQ(open_old(unit, p), 0);
    EXPECT_EQ(open_old(11, p), -1038);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLFIOP:",
                                  " *** Attempt to open more than 10 QELLIB files simultanously",
                                  "",
                                  " *** Error return from QELOLD",
                              }));
    // The table is still full at this point, so getting -1037 shows that a unit in use is detected
    // before the lack of a free slot.
    EXPECT_EQ(open_old(3, p), -1037);
    EXPECT_EQ(take_trimmed()[1], " *** File no already in use for another QELLIB file");
    // The ten files are untouched and still readable.
    for (int unit = 1; unit <= 10; ++unit) {
        // Cleared in every round, so that a read which transfers nothing cannot pass on the
        // previous unit's value.
        std::int32_t v[3] = {};
        int ierr = 0;
        QELGIN(v, 3, 1, unit, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(v[2], 3);
    }
    int ierr = 0;
    // Unit 4 has already been initialised by its open, and a second initialisation is refused.
    QLIOLD(4, ierr);
    EXPECT_EQ(ierr, -1039);
    EXPECT_EQ(close(5), 0);
    EXPECT_EQ(open_old(11, p), 0);
    EXPECT_EQ(close(11), 0);
    // Slots are free again by now, so these refusals concern the unit numbers 0 and 100
    // themselves, reported as failed opens.
    EXPECT_EQ(open_old(0, p), -1034);
    EXPECT_EQ(open_old(100, p), -1034);
}

// Closing an unopened unit counts as success, but updating one is an error. QLFINO prints both the
// message and a trace line under its own name, so two trace lines follow.
TEST_F(OpenCreate, CloseAndUpdateOfUnopenedUnits) {
    EXPECT_EQ(close(42), 0);
    EXPECT_TRUE(take_lines().empty());
    int ierr = 0;
    QELUPD(42, ierr);
    EXPECT_EQ(ierr, -1022);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLFINO:",
                                  " *** File 0 / Msg_no 1022:",
                                  " *** No QELLIB open/initialize routine called for this file",
                                  "",
                                  " *** Error return from QLFINO",
                                  "",
                                  " *** Error return from QELUPD",
                              }));
}

// With write_counter at 0 a close leaves the file alone, so not even the "last read" stamp is
// recorded.
TEST_F(OpenCreate, ReadingOnlyWritesNothing) {
    const std::string p = good_file();
    const std::vector<char> before = file_bytes(p);
    ASSERT_EQ(open_old(11, p), 0);
    std::int32_t v[3];
    int ierr = 0;
    QELGIN(v, 3, 1, 11, ierr);
    ASSERT_EQ(ierr, 0);
    // The value that reading leaves in history; the next test sees it return to 1 after an update.
    EXPECT_EQ(state().slots[0].history, 4);
    EXPECT_EQ(close(11), 0);
    EXPECT_EQ(file_bytes(p), before);
}

// Columns 61, 77 and 93 start the stamps for creation, last write and last read.
TEST_F(OpenCreate, StampsFollowTheHistory) {
    const std::string p = good_file();
    // The writer's file: created, then written, so it carries both stamps it set.
    const std::string created = header_text(p, 61, 76);
    EXPECT_TRUE(fits(created, "dddddddd  dddddd"));
    EXPECT_EQ(header_text(p, 77, 92), created);
    EXPECT_EQ(header_text(p, 93, 108), "  000000  000000");

    // Once something was written in the process, closing a file that was read
    // writes its header with the "last read" stamp.
    state().write_counter = 1;
    ASSERT_EQ(open_old(11, p), 0);
    const std::string opened = state().slots[0].open_stamp;
    std::int32_t v[3];
    int ierr = 0;
    QELGIN(v, 3, 1, 11, ierr);
    ASSERT_EQ(ierr, 0);
    // The update writes the header and resets history; the close after it must not lose the read
    // stamp.
    QELUPD(11, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(state().slots[0].history, 1);
    EXPECT_EQ(close(11), 0);
    // The stamp is the time at which the file was opened, not the time of the read.
    EXPECT_EQ(header_text(p, 93, 108), opened);
    EXPECT_EQ(header_text(p, 77, 92), created);
}

TEST_F(OpenCreate, UpdateCarriesTheHeaderNumbersThrough) {
    const std::string p = good_file();
    // Blocks reallocated, consistency flag and MFP length are carried, not checked.
    qel::testing::patch_header(p, 149, "       7   3      99");
    const std::string before = header_text(p, 117, 176);
    ASSERT_EQ(open_old(11, p), 0);
    // Makes the close write the header; without it the comparison below would hold trivially.
    state().write_counter = 1;
    EXPECT_EQ(close(11), 0);
    EXPECT_EQ(header_text(p, 117, 176), before);
}

// Files in another byte order can be opened and read, but any path that writes must refuse them
// before a byte changes. The trace lines name the way back from QLCHKW through QLPMFP and QELUPD
// to QELCLS.
TEST_F(OpenCreate, ForeignFormatIsNeverWritten) {
    const std::string p = good_file();
    qel::testing::convert_to_big_endian(p, 12);
    const std::vector<char> before = file_bytes(p);
    ASSERT_EQ(open_old(11, p), 0);
    state().write_counter = 1;
    EXPECT_EQ(close(11), -1071);
    EXPECT_EQ(take_trimmed(), (std::vector<std::string>{
                                  " *** QELLIB ERROR - <DATE> - Routine QLCHKW:",
                                  " *** File 11 / Msg_no 1071:",
                                  " *** Cannot generate files for Silicon Graphics / IRIX",
                                  "",
                                  " *** Error return from QLPMFP",
                                  "",
                                  " *** Error return from QELUPD",
                                  "",
                                  " *** Error return from QELCLS",
                              }));
    EXPECT_EQ(state().slots[0].unit, 11);  // a failed update keeps the file open
    // With nothing to write the close skips the update, which is the way to release such a file.
    state().write_counter = 0;
    EXPECT_EQ(close(11), 0);
    EXPECT_EQ(file_bytes(p), before);
}

// A version 1 file needs no conversion on opening, so the write counter stays at 0 and the old
// version number remains on disk.
TEST_F(OpenCreate, VersionOneIsReadUnchanged) {
    const std::string p = good_file();
    qel::testing::set_version(p, 1);
    const std::vector<char> before = file_bytes(p);
    ASSERT_EQ(open_old(11, p), 0);
    EXPECT_EQ(state().write_counter, 0);
    EXPECT_EQ(close(11), 0);
    EXPECT_EQ(file_bytes(p), before);
}

// With 64 arrays there is one directory page and no following page to take an entry from, so the
// conversion has nothing to do.
TEST_F(OpenCreate, VersionZeroBelow128ArraysIsReadUnchanged) {
    const std::string p = good_file();
    qel::testing::set_version(p, 0);
    const std::vector<char> before = file_bytes(p);
    ASSERT_EQ(open_old(11, p), 0);
    EXPECT_EQ(close(11), 0);
    EXPECT_EQ(file_bytes(p), before);
}

// The last entry of a full page is taken from the page after it: 64 gets the old 128, and 128 the
// old 192. Page 4 holds just entries 193 to 200 and has no last entry to give, so 192 keeps its
// own. The arrays have 1 to 4 elements so that no two entries look alike.
TEST_F(OpenCreate, VersionZeroMovesEntriesBackToTheirPage) {
    const std::string p = path("v0.qel");
    const std::int32_t one[] = {1};
    const std::int32_t two[] = {1, 2};
    const std::int32_t three[] = {1, 2, 3};
    const std::int32_t four[] = {1, 2, 3, 4};
    QelFileBuilder(200)
        .add_ints(64, one)
        .add_ints(128, two)
        .add_ints(192, three)
        .add_ints(200, four)
        .write(p);
    const auto e128 = qel::testing::read_mfp_entry(p, 128);
    const auto e192 = qel::testing::read_mfp_entry(p, 192);
    const auto e200 = qel::testing::read_mfp_entry(p, 200);
    qel::testing::set_version(p, 0);
    // Blanked so that the 512 found after the close is known to come from the library and not from
    // the builder.
    qel::testing::patch_header(p, 169, "        ");
    ASSERT_EQ(open_old(11, p), 0);
    EXPECT_TRUE(take_lines().empty());
    ASSERT_EQ(close(11), 0);
    // Pages 1 and 2 took the last entry of the page after them; page 3 is as it was.
    EXPECT_EQ(qel::testing::read_mfp_entry(p, 64), e128);
    EXPECT_EQ(qel::testing::read_mfp_entry(p, 128), e192);
    EXPECT_EQ(qel::testing::read_mfp_entry(p, 192), e192);
    EXPECT_EQ(qel::testing::read_mfp_entry(p, 200), e200);
    EXPECT_EQ(header_text(p, 9, 16), "   2   1");
    EXPECT_EQ(header_text(p, 169, 176), "     512");
}

TEST_F(OpenCreate, VersionZeroReadFailureKeepsTheFileOpen) {
    const std::string p = path("v0.qel");
    QelFileBuilder(128).write(p);
    qel::testing::set_version(p, 0);
    // The first two reads fetch the header, so the third is the conversion's first access to the
    // directory.
    platform::testing::fail_record_read(3, 5);  // the first record after the header
    EXPECT_EQ(open_old(11, p), -1036);
    const auto lines = take_trimmed();
    // Three lines each from QLCVER and QLIOLD, then the blank line and the trace line of QELOLD.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], " *** QELLIB ERROR - <DATE> - Routine QLCVER:");
    EXPECT_EQ(lines[2], " *** Cannot read from file - Computer's error flag = 5");
    EXPECT_EQ(lines[3], " *** QELLIB ERROR - <DATE> - Routine QLIOLD:");
    // The header had been accepted, so the slot is kept and the caller has to close it.
    EXPECT_EQ(state().slots[0].unit, 11);
    EXPECT_EQ(close(11), 0);
}

}  // namespace
}  // namespace qel::qellib::testing
