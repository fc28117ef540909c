// The runner program end to end against a stand-in library: start-up, the
// command loop, list batches and the acknowledgement hand-shake.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "client_error.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"
#include "special_files.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerGone;
using k7m::client::RunnerProcess;
using k7m::client::Session;

const std::string kRunner = K7M_FAKE_RUNNER;
const std::string kLibrary = K7M_FAKE_LIBRARY;

struct Started {
    std::vector<std::string> out;
    std::string err;
    int status;
};

// Runs the runner with its input already closed, so one that starts after all meets the end of
// input instead of waiting for a command. The error text is collected only after the wait for the
// exit.
Started start_only(const std::vector<std::string>& args) {
    RunnerProcess p(kRunner, args);
    p.close_input();
    Started s;
    s.out = read_lines(p, 100);
    const auto status = p.wait_exit(5s);
    // -999 stands for a runner still alive after 5 s. Its low byte is 25, so the comparison with
    // 255 in WrongArgumentCount fails for it.
    s.status = status.value_or(-999);
    s.err = p.error_output();
    return s;
}

TEST(RunnerStartup, WrongArgumentCount) {
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{kLibrary, kLibrary}}) {
        const auto s = start_only(args);
        // Only the low byte is compared, because -1 may come back as 255 or as a full 32-bit
        // value; both end in 0xff.
        EXPECT_EQ(s.status & 0xff, 255);  // -1 as the system reports it
        EXPECT_EQ(s.out,
                  std::vector<std::string>{"k7m_runner has not gotten precisely one argument"});
        EXPECT_EQ(s.err, "");
    }
}

TEST(RunnerStartup, FailuresAndTheirMessages) {
    ScratchDir dir;
    const std::string text_file = dir.write("not_a_library.so", "just text\n");
    // Messages name the library in generic form (forward slashes).
    const auto canonical = fs::canonical(text_file).generic_string();
    fs::create_directory(dir.path() / "a_directory");
    struct Case {
        std::string argument;
        std::string err;
    };
    // The three cases get differently far: a path that does not exist ends without any message, a
    // directory exists but is reported as not found, and a text file fails only when it is loaded.
    std::vector<Case> cases = {
        {"/no/such/qelutility_mod.so", ""},
        {(dir.path() / "a_directory").string(),
         "Error in K7M runner, file not found: " +
             fs::canonical(dir.path() / "a_directory").generic_string() + "\n"},
        {text_file, "Error in loading K7M plugin: " + canonical + "\n"},
    };
    // A relative path with a detour is resolved against the current directory
    // (where one exists: on Windows not across drives).
    const auto relative = fs::relative(dir.path(), fs::current_path());
    // The detour leaves the scratch directory and enters it again: a relative path ../tmp/x
    // becomes ./../tmp/x/../x/not_a_library.so. The message must still show the canonical path.
    if (!relative.empty()) {
        cases.push_back(
            {"./" + (relative / ".." / dir.path().filename() / "not_a_library.so").string(),
             "Error in loading K7M plugin: " + canonical + "\n"});
    }
    // A link is resolved (where the system lets this user make one).
    std::error_code no_link;
    // The overload with an error code does not throw, so a refused link only drops this case.
    fs::create_symlink(text_file, dir.path() / "link.so", no_link);
    if (!no_link) {
        cases.push_back({(dir.path() / "link.so").string(),
                         "Error in loading K7M plugin: " + canonical + "\n"});
    }
    for (const auto& c : cases) {
        const auto s = start_only({c.argument});
        EXPECT_NE(s.status, 0) << c.argument;
        EXPECT_TRUE(s.out.empty()) << c.argument;
        EXPECT_EQ(s.err, c.err) << c.argument;
    }
}

TEST(RunnerStartup, LibraryWithoutGetMaxarrsGivesTheTwoLineMessage) {
    const auto s = start_only({K7M_PARTIAL_LIBRARY});
    EXPECT_NE(s.status, 0);
    EXPECT_TRUE(s.out.empty());
    const std::string first = "Error in getting Veltra plugin functions: " +
                              fs::canonical(K7M_PARTIAL_LIBRARY).generic_string() + "\nException: ";
    // rfind from position 0 tests for a prefix. What follows is the reason for the failure, whose
    // wording is left open, so only its form is checked: not empty, and a single newline at its
    // very end.
    ASSERT_EQ(s.err.rfind(first, 0), 0u) << s.err;
    const auto reason = s.err.substr(first.size());
    EXPECT_GT(reason.size(), 1u);
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << "exactly two lines: " << s.err;
}

TEST(CommandLoop, LineEdgeCasesAndEndOfInput) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", "maxarrs 42\nprogram 2\n")).base_name;
    auto& p = session.process();
    // The first six lines are neither EXIT nor a known command: they print nothing and do not end
    // the loop. Blanks, tabs and case all count in the comparison, while the carriage return after
    // GET_PROGRAM is tolerated.
    for (const char* line :
         {"EXIT ", " EXIT", "", "exit", "NOSUCH arg", "\tEXIT", "CALL", "CALL FOO",
          "CALL GET_MAXARRS", "CALL GET_PROGRAM\r", "CALL  GET_PROGRAM"})
        p.send_line(line);
    p.close_input();  // no EXIT: the end of input ends the loop the same way
    // Each of the five CALL lines answers "1", and only the two known ones add a value: 42 and the
    // program name. A bare CALL takes the word itself as its argument, and the second blank in the
    // last line belongs to the argument, as the error text shows.
    EXPECT_EQ(read_lines(p, 100),
              (std::vector<std::string>{"1", "1", "1", "42", "1", "MERVIK/TIRPAN", "1"}));
    EXPECT_EQ(p.wait_exit(5s), 0);
    EXPECT_EQ(p.error_output(),
              "Unknown CALL argument: CALL\nUnknown CALL argument: FOO\nUnknown CALL argument:  "
              "GET_PROGRAM\n");
    EXPECT_TRUE(shared_objects_with(base).empty());
}

TEST(CommandLoop, CommandsBeforeInitializeAnswerAsForAnEmptyFile) {
    RunnerProcess p(kRunner, {kLibrary});
    for (const char* line : {"CALL GET_PROGRAM", "CALL GET_TIMESTAMP", "PULL_ARRAY_N 1",
                             "PULL_ARRAY 0 X", "GET_ARRNAMS"})
        p.send_line(line);
    // The last three zeros are the two pulls and the count of an empty list. Even an empty list
    // waits for its acknowledgement, which is why the runner ends afterwards.
    EXPECT_EQ(read_lines(p, 7), (std::vector<std::string>{"1", "UNKNOWN", "1", "", "0", "0", "0"}));
    // The client cannot know the names to acknowledge with yet: the runner gives up.
    const auto status = p.wait_exit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
}

TEST(ResultFileTexts, SlotsBecomeLinesWithoutEmptyOnes) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    // One blank ends the keyword and further ones belong to the text, so "header   third" yields "
    // third". Program 5 takes its result names from the dynres lines and program 2 from the res
    // lines; each file also holds a line of the other kind that must not appear.
    session.initialize(dir.write("dorven",
                                 "program 5\nheader first\nheader\nheader   third\n"
                                 "dynres Dynamic one\nres not for type 5\n"
                                 "arrname ABCDEFGH\narrname\narrname X\ngeom G1\n"));
    EXPECT_EQ(session.call("GET_PROGRAM"), "DORVEN/TIRPAN");
    EXPECT_EQ(session.list("GET_HEADER"), (std::vector<std::string>{"first", "  third"}));
    EXPECT_EQ(session.list("GET_RESNAMES"), std::vector<std::string>{"Dynamic one"});
    EXPECT_EQ(session.list("GET_ARRNAMS"), (std::vector<std::string>{"ABCDEFGH", "X"}));
    EXPECT_EQ(session.list("GET_GEOMNAMES ignored argument"), std::vector<std::string>{"G1"});

    session.initialize(dir.write("tirpan",
                                 "program 2\nres R1\nres\nres R3\ndynres not for type 2\n"
                                 "timestamp 2026-01-02 / 03-04-05\n"
                                 "loadsteps 5\nmaxloadprints 3\nqel TN 7 9 9\nqel RD 3 4 5 6\n"));
    EXPECT_EQ(session.list("GET_RESNAMES"), (std::vector<std::string>{"R1", "R3"}));
    // This file has no header line, so an empty list also proves that the header of the file
    // before is gone.
    EXPECT_EQ(session.list("GET_HEADER"), std::vector<std::string>{});
    EXPECT_EQ(session.call("GET_TIMESTAMP"), "2026-01-02 / 03-04-05");
    // The repeated 9 is listed once.
    EXPECT_EQ(session.qel_numbers("TN"), (std::vector<std::int32_t>{7, 9}));
    // RD has four numbers, but maxloadprints 3 ends the list after the third, although loadsteps
    // would allow five.
    EXPECT_EQ(session.qel_numbers("RD"), (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_EQ(session.qel_numbers("NOSUCH"), std::vector<std::int32_t>{});
    EXPECT_EQ(session.exit(), 0);
}

TEST(ResultFileSequence, OpeningClosingAndAMissingFile) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto traced = dir.write("traced", "trace 1\nmaxarrs 11\nsay a line of the library\n");
    // The order matters: the library's own line falls between the setup calls, and the client has
    // to tell all of these lines from the reply itself.
    EXPECT_EQ(session.initialize(traced).library_lines,
              (std::vector<std::string>{"fake: qelutility_init", "fake: qellist_init",
                                        "a line of the library", "fake: progfind_init",
                                        "fake: progfind_main", "fake: program_init",
                                        "fake: femtool_init"}));
    // A second INITIALIZE closes the first file before anything else; a missing
    // file is not handed to the library, and nothing is answered from what the
    // library still holds of the file before.
    const auto missing = session.initialize((dir.path() / "missing").string());
    EXPECT_FALSE(missing.file_found);
    // The three parts are closed in the reverse order of their start, and no init call follows for
    // a missing file.
    EXPECT_EQ(missing.library_lines,
              (std::vector<std::string>{"fake: femtool_finalize", "fake: program_finalize",
                                        "fake: qelutility_finalize"}));
    EXPECT_EQ(session.call("GET_MAXARRS"), "0");
    EXPECT_EQ(session.call("GET_PROGRAM"), "UNKNOWN");
    auto& p = session.process();
    p.send_line("INITIALIZE");  // no blank: the path is the word itself
    // The closing calls come again here, and once more at EXIT, although no file has been opened
    // since the last time. The lines are read raw because the test checks where "File not found"
    // stands among them.
    EXPECT_EQ(read_lines(p, 4),
              (std::vector<std::string>{"fake: femtool_finalize", "fake: program_finalize",
                                        "fake: qelutility_finalize", "File not found"}));
    EXPECT_EQ(read_lines(p, 1), std::vector<std::string>{"1"});
    // Takes the rest of the INITIALIZE reply, which would otherwise turn up among the lines
    // expected after EXIT.
    read_lines(p, 1);
    p.send_line("EXIT");
    EXPECT_EQ(read_lines(p, 10),
              (std::vector<std::string>{"fake: femtool_finalize", "fake: program_finalize",
                                        "fake: qelutility_finalize"}));
    EXPECT_EQ(p.wait_exit(5s), 0);
}

// A script at a path of exactly `length` bytes below `dir`, in directories
// short enough for the file system.
std::string script_at_length(const ScratchDir& dir, std::size_t length, const std::string& text) {
    // The directory must be at least two bytes shorter than `length`, or the unsigned subtraction
    // below wraps. Each round of the loop adds 200 bytes, a separator and 199 letters, and leaves
    // room for a file name.
    fs::path path = dir.path();
    while (path.string().size() + 1 + 200 < length) path /= std::string(199, 'd');
    // Between 1 and 200 bytes remain for the name. With a directory of 40 bytes and a length of
    // 300, one round gives 240, and 300 - 240 - 1 leaves 59.
    const std::size_t rest = length - path.string().size() - 1;
    // The directories are made before the file name is appended; afterwards the name itself would
    // become a directory.
    fs::create_directories(path);
    path /= std::string(rest, 'f');
    std::ofstream(path) << text;
    return path.string();
}

TEST(ResultPaths, WhatTheLibraryCannotOpenAsNamedIsNotFoundAndAnswersNothing) {
    ScratchDir dir;
    const std::string file_text =
        "program 2\nmaxarrs 9\ntimestamp 2026-01-02 / 03-04-05\n"
        "header H\narrnames 3\nloadsteps 1\nmaxloadprints 1\n"
        "qel X 7\narray 7 3 4\n";
    const std::string good = dir.write("good", file_text);
    const SpecialFiles special(dir.path());
    ASSERT_FALSE(special.paths().empty());
    const std::string blank_end = dir.write("trailing ", file_text);
    std::vector<std::string> paths = special.paths();
    paths.insert(
        paths.end(),
        {
            dir.path().string(),
            script_at_length(dir, 256, file_text),  // the library would open its first 255 bytes
            script_at_length(dir, 300, file_text),
            blank_end,                          // the library drops blanks at either end
            good + std::string("\0.other", 7),  // a NUL byte would cut the path
        });
    Session session(kRunner, kLibrary);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.size() > 60 ? std::to_string(path.size()) + " bytes" : path);
        ASSERT_TRUE(session.initialize(good).file_found);
        ASSERT_EQ(session.call("GET_PROGRAM"), "MERVIK/TIRPAN");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(session.initialize(path).file_found);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        // Nothing comes from the file before, which the library still holds.
        EXPECT_EQ(session.call("GET_PROGRAM"), "UNKNOWN");
        EXPECT_EQ(session.call("GET_MAXARRS"), "0");
        EXPECT_EQ(session.call("GET_TIMESTAMP"), "");
        EXPECT_EQ(session.list("GET_HEADER"), std::vector<std::string>{});
        EXPECT_EQ(session.list("GET_ARRNAMS"), std::vector<std::string>{});
        EXPECT_EQ(session.qel_numbers("X"), std::vector<std::int32_t>{});
        EXPECT_FALSE(pull_n(session, 7));
        EXPECT_FALSE(session.array_info(7));
    }
    EXPECT_EQ(session.exit(), 0);
}

class ListBatches : public ::testing::TestWithParam<int> {};

// The header of a batch is its item count, or -100 when more follow. For 250 names the headers are
// -100, -100 and 50.
TEST_P(ListBatches, HundredPerBatchEachAcknowledged) {
    const int n = GetParam();
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    session.initialize(dir.write("f", "arrnames " + std::to_string(n) + "\n"));
    auto& p = session.process();
    p.send_line("GET_ARRNAMS");
    int sent = 0;
    for (int remaining = n;; remaining -= 100) {
        // Exactly 100 left is a final batch with the header "100", not "-100" followed by an empty
        // one. With 0 names the header is "0", no item follows, and the acknowledgement is still
        // due.
        const bool final_batch = remaining <= 100;
        ASSERT_EQ(read_lines(p, 1),
                  std::vector<std::string>{final_batch ? std::to_string(remaining) : "-100"});
        // The numbering runs on across batches, so a name lost, repeated or out of order at a
        // boundary is caught.
        for (const auto& item :
             read_lines(p, static_cast<std::size_t>(final_batch ? remaining : 100)))
            ASSERT_EQ(item, "A" + std::to_string(++sent));
        // read_line throws when its time is up. The 200 ms must stay well below the time the
        // runner waits for an acknowledgement, or it would give up during this check.
        if (!final_batch) {
            // Nothing more comes before the acknowledgement.
            EXPECT_THROW(p.read_line(200ms), RunnerGone);
        }
        session.acknowledge();
        if (final_batch) break;
    }
    EXPECT_EQ(sent, n);
    EXPECT_EQ(session.call("GET_PROGRAM"), "UNKNOWN");  // served on after the last acknowledgement
    EXPECT_EQ(session.exit(), 0);
}

// The counts lie at the edges: an empty list, one full batch, one name more than that, and two
// full batches with a rest.
INSTANTIATE_TEST_SUITE_P(Counts, ListBatches, ::testing::Values(0, 100, 101, 250));

TEST(Acknowledgement, ARunnerLeftWithoutOneEndsAndRemovesItsObjects) {
    ScratchDir dir;
    Session session(kRunner, kLibrary);
    const auto base = session.initialize(dir.write("f", "arrnames 150\n")).base_name;
    // Shows that the objects exist at first, so that finding none at the end means they were
    // removed.
    EXPECT_EQ(shared_objects_with(base).size(), 2u);  // the mutex and the condition
    auto& p = session.process();
    p.send_line("GET_ARRNAMS");
    // These are the header and the first 100 of the 150 names. The acknowledgement is then left
    // out on purpose.
    ASSERT_EQ(read_lines(p, 101).size(), 101u);
    const auto start = std::chrono::steady_clock::now();
    const auto status = p.wait_exit(5s);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    // The lower bound proves that the runner really waited instead of ending at once, with some
    // slack because the clock starts only after the batch has been read.
    EXPECT_GE(waited, 1500ms);
    EXPECT_LT(waited, 4s);
    // An empty optional means the end of the output, whereas a timeout would throw.
    EXPECT_EQ(p.read_line(1s), std::nullopt);  // no further reply
    EXPECT_EQ(p.error_output(), "");
    EXPECT_TRUE(shared_objects_with(base).empty());
}

TEST(TwoRunners, SideBySideWithoutCollisions) {
    ScratchDir dir;
    const auto script = dir.write("f", "arrnames 250\nmaxarrs 5\narray 1 3 300\n");
    Session a(kRunner, kLibrary), b(kRunner, kLibrary);
    const auto base_a = a.initialize(script).base_name;
    const auto base_b = b.initialize(script).base_name;
    EXPECT_NE(base_a, base_b);
    a.process().send_line("GET_ARRNAMS");  // a waits for its acknowledgement while b serves
    EXPECT_EQ(b.list("GET_ARRNAMS").size(), 250u);
    EXPECT_EQ(read_lines(a.process(), 101).front(), "-100");
    a.acknowledge();
    EXPECT_EQ(read_lines(a.process(), 101).front(), "-100");
    a.acknowledge();
    EXPECT_EQ(read_lines(a.process(), 51).front(), "50");
    a.acknowledge();
    const auto pa = pull_n(a, 1), pb = pull_n(b, 1);
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa->reply.segment, pb->reply.segment);
    EXPECT_EQ(pa->bytes, pb->bytes);
    EXPECT_EQ(a.exit(), 0);
    EXPECT_EQ(b.exit(), 0);
}

}  // namespace
