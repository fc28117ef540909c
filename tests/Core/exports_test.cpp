// The exported interface as a caller sees it: the symbol table of the shared
// library, the text conventions of inputs and slots, and the listing exports.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "exported_symbols.hpp"
#include "library_driver.hpp"
#include "library_state.hpp"
#include "program_files.hpp"
#include "qel_writer.hpp"
#include "qelutility_mod.h"

namespace qel::testing {
namespace {

// Collects the function names declared in the interface header by reading its text line by line. A
// declaration counts only when QEL_API starts its line and the name and opening parenthesis follow
// on that same line.
std::set<std::string> header_functions() {
    std::ifstream in(QELUTILITY_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Declarations read "QEL_API <result> <name>(".
    std::set<std::string> names;
    std::istringstream lines(s);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("QEL_API ", 0) != 0) continue;
        const std::size_t open = line.find('(');
        // Searches backwards from the parenthesis for a blank or a star, so a pointer result does
        // not leave its star on the name. In "QEL_API int f(" the parenthesis is at 13 and the
        // last blank at 11, so the name starts at 12 and is 1 character long.
        const std::size_t start = line.find_last_of(" *", open) + 1;
        names.insert(line.substr(start, open - start));
    }
    return names;
}

TEST(SharedLibrary, ExportsExactlyTheInterface) {
    const std::set<std::string> declared = header_functions();
    // The fixed count keeps a header that yielded no names from matching the empty set of a
    // library that could not be read. It has to change together with the interface.
    ASSERT_EQ(declared.size(), 32U);
    EXPECT_EQ(exported_symbols(QELUTILITY_SO), declared);
}

// Reads the library's internal state directly, since the path is checked here in its stored form.
const std::string& stored_path() {
    return core::qelutility().context.path;
}

TEST(LibraryInit, PathLimitsAndFailureMessage) {
    fresh_library();
    // With its NUL this name takes exactly 260 bytes, the longest that is accepted. The stored
    // path carries one blank after it.
    const std::string longest(259, 'p');
    qelutility_init(longest.c_str());
    EXPECT_EQ(stored_path(), longest + " ");

    const std::string too_long(300, 'q');  // no NUL within the first 260 bytes
    for (const char* bad : {too_long.c_str(), ""}) {
        ::testing::internal::CaptureStdout();
        qelutility_init(bad);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  " Failure in qelutility: filename too short or too long.\n");
        // A refused name changes nothing: the path of the last accepted call stays in place and
        // the status stays 0.
        EXPECT_EQ(stored_path(), longest + " ");
        EXPECT_EQ(core::qelutility().context.status, 0);
    }
    qelutility_finalize();
    qelutility_finalize();  // closing a channel that is not open is no error
    EXPECT_EQ(core::qelutility().context.status, 0);
}

TEST(LibraryInit, MissingFileFailsEveryStepOnTheRecord) {
    fresh_library();
    ::testing::internal::CaptureStdout();
    // The opening sequence runs to its end although the file is missing, so the later steps have
    // to report their own failures on the error channel and the queries below have to answer with
    // nothing.
    const Opening opened = open_sequence(temp_path("missing.qel"));
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(opened.program, 0);
    EXPECT_LT(opened.status, 0);
    EXPECT_NE(console.find("Error Opening qel_file   : "), std::string::npos) << console;
    const std::string channel = error_channel();
    EXPECT_NE(channel.find(" error, lab:         200"), std::string::npos) << channel;
    EXPECT_NE(channel.find(" error, lab:         300"), std::string::npos) << channel;
    EXPECT_EQ(get_narrnames(), 0);
    EXPECT_EQ(array_names(), std::vector<std::string>{});
    EXPECT_EQ(timestamp(), "");
    close_sequence();
}

// Gives each test a freshly reset library with a newly written TIRPAN file already open. The
// content and the builder are kept so that tests can compare answers with what was written.
class OpenedTirpan : public ::testing::Test {
  protected:
    void SetUp() override {
        content_ = sample_content(ProgramKind::Tirpan);
        // The second line has 250 + 6 = 256 characters, which with its NUL fills a slot of 257
        // exactly. The others cover an empty line and leading blanks.
        content_.header = {"first", std::string(250, 'h') + "ABCDEF", "", "   indented"};
        builder_ = tirpan_file(content_);
        path_ = temp_path("tirpan.qel");
        builder_.write(path_);
        fresh_library();
        open_sequence(path_);
    }
    void TearDown() override { close_sequence(); }
    ProgramFileContent content_;
    ResultFileBuilder builder_;
    std::string path_;
};

TEST_F(OpenedTirpan, HeaderSlotsHoldTextNulAndUntouchedRest) {
    std::array<char, 3 * 257> buffer;
    buffer.fill('x');
    get_header(buffer.data());
    EXPECT_EQ(std::string(buffer.data(), 256), content_.header[1]);
    EXPECT_EQ(buffer[256], '\0');
    EXPECT_EQ(buffer[257], '\0');  // the blank line is an empty string
    EXPECT_EQ(buffer[258], 'x');
    EXPECT_EQ(std::string(buffer.data() + 514), "   indented");
    EXPECT_EQ(buffer[514 + 12], 'x');
}

TEST_F(OpenedTirpan, CountsOfZeroLeaveTheBufferAlone) {
    EXPECT_EQ(get_ndynrestypes(), 0);
    std::array<char, 16> buffer;
    buffer.fill('x');
    get_dynresnames(buffer.data());
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(16, 'x'));
}

TEST_F(OpenedTirpan, NameLookups) {
    const std::int32_t mstru_entry = builder_.table_entry("MSTRU");
    ASSERT_GT(mstru_entry, 0);
    // The last table entry without a name (entries 1-10 are unnamed).
    const std::vector<std::string> table = builder_.table_names();
    // Table entries count from 1, hence the + 1 on the vector index. The loop runs to the end
    // without a break because a blank name is expected to find the last unnamed entry, not the
    // first.
    std::int32_t last_blank = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].empty()) last_blank = static_cast<std::int32_t>(i) + 1;
    }
    const char nine[] = "MSTRUMSTR";  // 9 characters: read as blank
    // Names match by exact case, and an unknown name gives -1. The empty name and the overlong one
    // both lead to the last blank entry.
    const struct {
        const char* name;
        std::int32_t entry;
    } cases[] = {{"MSTRU", mstru_entry},
                 {"mstru", -1},
                 {nine, last_blank},
                 {"", last_blank},
                 {"NOSUCH", -1}};
    for (const auto& c : cases) EXPECT_EQ(find_arrnam(c.name), c.entry) << "[" << c.name << "]";

    EXPECT_EQ(find_arrnum("MSTRU"), mstru_entry);  // TIRPAN names keep their table numbers
    EXPECT_EQ(find_arrnum("NOSUCH"), 0);
    // Here the overlong name gives 0, whereas find_arrnam returns an entry for it.
    EXPECT_EQ(find_arrnum(nine), 0);

    const std::int32_t zero = 0, one = 1, two = 2;
    // MSTRU has one array number for both load steps, TNPRES a separate one for each. Step 0 and
    // unknown names give 0, which qel_numbers in the driver relies on to end its list.
    EXPECT_EQ(find_qelnum(&one, "MSTRU"), find_qelnum(&two, "MSTRU"));
    EXPECT_NE(find_qelnum(&one, "TNPRES"), find_qelnum(&two, "TNPRES"));
    EXPECT_EQ(find_qelnum(&zero, "TNPRES"), 0);
    EXPECT_EQ(find_qelnum(&one, "NOSUCH"), 0);
}

TEST_F(OpenedTirpan, ListingExportsCloseTheFile) {
    const std::int32_t one = 1;
    // The lookup has to come before the listing calls, because those leave the result file closed.
    std::int32_t number = find_qelnum(&one, "TCOORD");
    std::int32_t type = 0, count = 0;
    char name[24] = {};
    qellist_arrinfo(&type, &count, &number, name);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(count, 9);
    EXPECT_STREQ(name, "Double Precision");

    qellist_dump();
    EXPECT_NE(error_channel().find("             C O N T E N T   O F   M F P   A R R A Y   "),
              std::string::npos);

    // The listing exports leave the result file closed: the directory copy
    // can no longer be read.
    femtool_init();
    EXPECT_EQ(get_narrnames(), 0);
    EXPECT_EQ(find_arrnam("MSTRU"), -1);
}

TEST(ArrayInfo, CountMismatchLeavesTheCallerUntouched) {
    const std::string path = temp_path("plain.qel");
    // Array 2 is written with differing sizes, 1000 and 800, while array 1 is consistent and shows
    // the normal answer first.
    QelFileBuilder(10)
        .add_ints(1, std::vector<std::int32_t>(1000, 7))
        .add_raw(2, 1, std::vector<std::uint32_t>(800, 1), 1000, 800)
        .write(path);
    fresh_library();
    qelutility_init(path.c_str());
    qellist_init();

    // The value -5 is neither a type nor a count the library hands out here, so finding it
    // afterwards proves that the call wrote nothing.
    std::int32_t type = -5, count = -5, number = 1;
    char name[24] = {};
    qellist_arrinfo(&type, &count, &number, name);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(count, 1000);
    EXPECT_STREQ(name, "Integer");

    // Allocated and stored differ: nothing handed out that the read refuses.
    type = -5;
    count = -5;
    number = 2;
    qellist_arrinfo(&type, &count, &number, name);
    EXPECT_EQ(type, -5);
    EXPECT_EQ(count, -5);
    // This is still the text from the inquiry about array 1.
    EXPECT_STREQ(name, "Integer");
    EXPECT_NE(error_channel().find(" error, lab:         210"), std::string::npos);

    // Four words are far fewer than the array holds, so the read has to be refused as a whole, not
    // shortened.
    std::array<std::int32_t, 4> untouched{9, 9, 9, 9};
    qellist_array(untouched.data(), &number);
    EXPECT_EQ(untouched, (std::array<std::int32_t, 4>{9, 9, 9, 9}));
    EXPECT_NE(error_channel().find(" error, lab:         220"), std::string::npos);
    qelutility_finalize();
}

TEST(ArrayInfo, ArrayGrownOnTheFileSinceTheInquiryIsNotReadPastTheBuffer) {
    const std::string path = temp_path("changing.qel");
    QelFileBuilder(10).add_ints(1, std::vector<std::int32_t>(4, 7)).write(path);
    fresh_library();
    qelutility_init(path.c_str());
    qellist_init();
    std::int32_t type = 0, count = 0, number = 1;
    char name[24] = {};
    qellist_arrinfo(&type, &count, &number, name);
    ASSERT_EQ(count, 4);

    // Another program rewrites the file between the inquiry and the read.
    QelFileBuilder(10).add_ints(1, std::vector<std::int32_t>(300, 8)).write(path);
    std::vector<std::int32_t> buffer(4 + 16, -1);  // the array's 4 words and a guard
    qellist_array(buffer.data(), &number);
    // Not even the first 4 words, which would have fitted, are written: a read whose size differs
    // from the inquiry is refused entirely.
    EXPECT_EQ(buffer, std::vector<std::int32_t>(20, -1));
    EXPECT_NE(error_channel().find(" error, lab:         220"), std::string::npos);

    // Inquired again, the new size is handed out and the read goes through.
    qellist_arrinfo(&type, &count, &number, name);
    ASSERT_EQ(count, 300);
    buffer.assign(300, 0);
    qellist_array(buffer.data(), &number);
    EXPECT_EQ(buffer, std::vector<std::int32_t>(300, 8));
    qelutility_finalize();
}

TEST(ArrayInfo, ArrayCutOffByATruncatedFileIsNotHandedOut) {
    const std::string path = temp_path("truncated.qel");
    QelFileBuilder(10)
        .add_ints(1, std::vector<std::int32_t>(5, 1))
        .add_doubles(2, std::vector<double>(300, 2.5))
        .write(path);
    // Cut the file one byte short of the last element of array 2.
    const std::int32_t address = read_mfp_entry(path, 2)[0];
    // The address counts 512-byte blocks from 1, so the array starts at byte (address - 1) * 512.
    // For address 5 that is byte 2048, and 2048 + 2400 - 1 = 4447 bytes remain, which leaves the
    // last double incomplete.
    std::filesystem::resize_file(path,
                                 static_cast<std::uintmax_t>(address - 1) * 512 + 300 * 8 - 1);

    fresh_library();
    qelutility_init(path.c_str());
    qellist_init();
    std::int32_t type = -5, count = -5, number = 2;
    char name[24] = {};
    qellist_arrinfo(&type, &count, &number, name);
    EXPECT_EQ(type, -5);
    EXPECT_EQ(count, -5);
    EXPECT_NE(error_channel().find(" error, lab:         210"), std::string::npos);

    number = 1;  // an array wholly before the cut is still described
    qellist_arrinfo(&type, &count, &number, name);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(count, 5);
    qelutility_finalize();
}

}  // namespace
}  // namespace qel::testing
