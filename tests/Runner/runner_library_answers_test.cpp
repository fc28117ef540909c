// The real runner and library never answer about another file than the one
// named: malformed array names leave later lookups alone, paths the library
// would cut are not found, a file that is no QEL file answers as an empty one
// after any other, and a QEL-number list runs over every load step the
// book-keeping defines. A library without its work array ends the runner at
// INITIALIZE instead of answering empty lists.
#include <gtest/gtest.h>

#include <fstream>

#include "program_files.hpp"
#include "runner_test_support.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::RunnerProcess;
using k7m::client::Session;
using qel::testing::ProgramKind;

const std::string kRunner = K7M_RUNNER;
const std::string kLibrary = K7M_LIBRARY;

// A sample file of `kind` at `path`; the QEL numbers of TNPRES per load step
// when `kind` writes it.
std::vector<std::int32_t> write_sample(const std::string& path, ProgramKind kind,
                                       const qel::testing::ProgramFileContent& content) {
    const auto builder = qel::testing::program_file(kind, content);
    builder.write(path);
    std::vector<std::int32_t> numbers;
    for (int step = 1; step <= content.load_steps; ++step) {
        const std::int32_t n = builder.qel_number("TNPRES", step);
        if (n != 0) numbers.push_back(n);
    }
    return numbers;
}

std::vector<std::int32_t> write_sample(const std::string& path, ProgramKind kind) {
    return write_sample(path, kind, qel::testing::sample_content(kind));
}

TEST(ArrayNames, AMalformedNameIsUnknownAndLeavesLaterLookupsAlone) {
    ScratchDir dir;
    const std::string file = (dir.path() / "tirpan.qel").string();
    const auto numbers = write_sample(file, ProgramKind::Tirpan);
    ASSERT_EQ(numbers.size(), 3u);
    const std::string malformed[] = {
        "A B",        " TNPRES", "\tTNPRES",  "TNPR\x7f",
        "TNPRES\x01", "",        "ABCDEFGHI", std::string("TNPRES\0X", 8),
    };
    Session session(kRunner, kLibrary);
    session.initialize(file);
    for (const std::string& name : malformed) {
        SCOPED_TRACE("\"" + name + "\"");
        EXPECT_EQ(session.qel_numbers(name), std::vector<std::int32_t>{});
        EXPECT_FALSE(pull(session, 0, name));
        EXPECT_EQ(session.qel_numbers("TNPRES"), numbers);
        const auto pulled = pull(session, 0, "TNPRES");
        ASSERT_TRUE(pulled);
        EXPECT_EQ(pulled->reply.count, 6);
    }
    EXPECT_EQ(session.exit(), 0);
}

// A file at a path of `length` bytes whose first 255 bytes name another file
// (the one the file library would open instead); returns both paths.
std::pair<std::string, std::string> path_and_its_cut(const ScratchDir& dir, std::size_t length) {
    fs::path folder = dir.path();
    while (folder.string().size() + 1 + 200 < length) folder /= std::string(150, 'd');
    fs::create_directories(folder);
    const fs::path path = folder / std::string(length - folder.string().size() - 1, 'f');
    return {path.string(), path.string().substr(0, 255)};
}

TEST(ResultPaths, APathTheLibraryWouldCutIsNotFoundInsteadOfAnsweringAboutAnother) {
    ScratchDir dir;
    const std::string dorven = (dir.path() / "dorven.qel").string();
    write_sample(dorven, ProgramKind::Dorven);
    Session session(kRunner, kLibrary);
    for (const std::size_t length : {256u, 259u, 260u, 300u}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const auto [path, cut] = path_and_its_cut(dir, length);
        write_sample(path, ProgramKind::Lantor);
        write_sample(cut, ProgramKind::Tirpan);
        ASSERT_TRUE(session.initialize(dorven).file_found);
        ASSERT_EQ(session.call("GET_PROGRAM"), "DORVEN/TIRPAN");
        EXPECT_FALSE(session.initialize(path).file_found);
        EXPECT_EQ(session.call("GET_PROGRAM"), "UNKNOWN");
        EXPECT_EQ(session.call("GET_MAXARRS"), "0");
        EXPECT_EQ(session.call("GET_TIMESTAMP"), "");
        EXPECT_EQ(session.list("GET_ARRNAMS"), std::vector<std::string>{});
        fs::remove(path);
        fs::remove(cut);
    }
    EXPECT_EQ(session.exit(), 0);
}

TEST(StaleAnswers, AFileThatIsNoQelFileAnswersAsAnEmptyOneAfterAnother) {
    ScratchDir dir;
    const std::string dorven = (dir.path() / "dorven.qel").string();
    const std::string tirpan = (dir.path() / "tirpan.qel").string();
    write_sample(dorven, ProgramKind::Dorven);
    const auto numbers = write_sample(tirpan, ProgramKind::Tirpan);
    const std::string not_qel[] = {
        dir.write("text.qel", "just some text, no QEL file\n"),
        dir.write("empty.qel", ""),
        dir.write("short.qel", std::string(100, '\x01')),
    };
    Session session(kRunner, kLibrary);
    for (const std::string& previous : {dorven, tirpan}) {
        for (const std::string& file : not_qel) {
            SCOPED_TRACE(::testing::Message() << previous << " then " << file);
            session.initialize(previous);
            ASSERT_NE(session.call("GET_MAXARRS"), "0");
            ASSERT_NE(session.call("GET_TIMESTAMP"), "");
            EXPECT_TRUE(session.initialize(file).file_found);
            EXPECT_EQ(session.call("GET_MAXARRS"), "0");
            EXPECT_EQ(session.call("GET_TIMESTAMP"), "");
            EXPECT_EQ(session.call("GET_PROGRAM"), "UNKNOWN");
            EXPECT_EQ(session.list("GET_HEADER"), std::vector<std::string>{});
            EXPECT_EQ(session.list("GET_GEOMNAMES"), std::vector<std::string>{});
            EXPECT_EQ(session.list("GET_RESNAMES"), std::vector<std::string>{});
            EXPECT_EQ(session.list("GET_ARRNAMS"), std::vector<std::string>{});
            EXPECT_EQ(session.qel_numbers("TNPRES"), std::vector<std::int32_t>{});
        }
    }
    session.initialize(tirpan);
    EXPECT_EQ(session.qel_numbers("TNPRES"), numbers);
    EXPECT_EQ(session.exit(), 0);
}

// The book-keeping defines five load steps, the file holds three: the list
// has five numbers, and the pulls of the two missing steps answer "0".
TEST(QelNumbers, AListRunsOverStepsTheBookKeepingDefinesBeyondTheFile) {
    ScratchDir dir;
    const std::string file = (dir.path() / "claims.qel").string();
    auto content = qel::testing::sample_content(ProgramKind::Tirpan);
    const auto numbers = write_sample(file, ProgramKind::Tirpan, content);
    ASSERT_EQ(numbers.size(), 3u);
    for (const char* id : {"NSTEP", "NLP", "MXSTEP"}) content.parameters[id] = 5;
    write_sample(file, ProgramKind::Tirpan, content);
    Session session(kRunner, kLibrary);
    session.initialize(file);
    const auto listed = session.qel_numbers("TNPRES");
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(std::vector<std::int32_t>(listed.begin(), listed.begin() + 3), numbers);
    for (std::int32_t index = 0; index < 5; ++index) {
        const auto pulled = pull(session, index, "TNPRES");
        EXPECT_EQ(pulled.has_value(), index < 3) << "load step " << index + 1;
    }
    EXPECT_EQ(session.exit(), 0);
}

// A header line with a line feed inside (a code 10 among its characters)
// travels as two items: the list head counts every line feed of the text.
TEST(TextLists, ALineFeedInsideATextEndsAnItemOnTheWire) {
    ScratchDir dir;
    const std::string file = (dir.path() / "texts.qel").string();
    auto content = qel::testing::sample_content(ProgramKind::Tirpan);
    content.header = {"Title", "Model", "first\nsecond"};
    write_sample(file, ProgramKind::Tirpan, content);
    Session session(kRunner, kLibrary);
    session.initialize(file);
    session.process().send_line("GET_HEADER");
    EXPECT_EQ(read_lines(session.process(), 4),
              (std::vector<std::string>{"3", "Model", "first", "second"}));
    session.acknowledge();
    EXPECT_EQ(session.exit(), 0);
}

TEST(WorkArray, OneThatCannotBeReservedEndsTheRunnerAtInitialize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a runner built with AddressSanitizer cannot run under an address-space limit";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no shell limit on a process's address space";
#endif
    ScratchDir dir;
    const std::string file = (dir.path() / "tirpan.qel").string();
    write_sample(file, ProgramKind::Tirpan);
    // 300,000 KiB hold the runner and its libraries, not the work array.
    RunnerProcess p("/bin/sh", {"-c", "ulimit -v 300000 && exec \"$0\" \"$1\"", kRunner, kLibrary});
    const std::string base = runner_base_name(p.pid());
    ASSERT_EQ(base.size(), 40u) << base;
    p.send_line("INITIALIZE " + file);
    const auto lines = read_lines(p, 100, 10s);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), base), lines.end()) << "no INITIALIZE reply";
    const auto status = p.wait_exit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "the runner died instead of ending";
    const std::string err = p.error_output();
    EXPECT_EQ(err.rfind("Exception: cannot reserve the work array: ", 0), 0u) << err;
    EXPECT_EQ(shared_objects_with(base), std::vector<std::string>{});
}

}  // namespace
