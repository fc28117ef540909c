// Both transports of k7m::File give the same answers: on every case of the
// reference corpus, on the sample files of each program (both byte orders,
// an old version), and on fixtures with every element type, texts that are
// not ASCII, cut-off and refused files. Each file is opened once in this
// process and once through a runner, each from a fresh copy (opening an old
// version converts it), and everything a caller can ask is compared, failures
// by the class of their exception.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <k7m/file.hpp>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "corpus.hpp"
#include "program_files.hpp"
#include "qel_writer.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "sha256.hpp"

namespace {

using namespace k7m::testing;
using namespace qel::testing;

k7m::Options options_for(k7m::Transport transport) {
    k7m::Options options;
    options.transport = transport;
    options.runner = K7M_RUNNER;
    options.library = K7M_LIBRARY;
    return options;
}

// The most specific class of the library's family that `call` throws.
std::string thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const k7m::NotQelError&) {
        return "NotQelError";
    } catch (const k7m::FileOpenError&) {
        return "FileOpenError";
    } catch (const k7m::NoSuchArrayError&) {
        return "NoSuchArrayError";
    } catch (const k7m::UnreadableArrayError& e) {
        return "UnreadableArrayError " + std::to_string(e.qel_number()) + " " +
               std::to_string(e.type_code()) + " " + std::to_string(e.count());
    } catch (const k7m::Error& e) {
        return std::string("Error: ") + e.what();
    }
    return "nothing";
}

std::string transport_name(k7m::Transport transport) {
    return transport == k7m::Transport::runner ? "runner" : "in_process";
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += "[" + item + "]";
    return text;
}

template <class Number>
std::string numbers_text(const std::vector<Number>& numbers) {
    std::ostringstream text;
    for (const auto n : numbers) text << ' ' << n;
    return text.str();
}

std::string array_text(const k7m::Array& a) {
    return std::to_string(a.qel_number()) + " " + std::string(k7m::type_name(a.type())) + " " +
           std::to_string(a.size()) + " " + sha256_hex(a.bytes());
}

// Adds "what: answer" for an answer that may be a failure.
void note(std::vector<std::string>& lines, const std::string& what,
          const std::function<std::string()>& answer) {
    std::string got;
    const std::string failure = thrown([&] { got = answer(); });
    lines.push_back(what + ": " + (failure == "nothing" ? got : failure));
}

// Everything a caller can ask of the file at `path`, one line per answer.
std::vector<std::string> answers(const std::string& path, k7m::Transport transport) {
    std::vector<std::string> lines;
    std::unique_ptr<k7m::File> opened;
    note(lines, "open", [&] {
        opened = std::make_unique<k7m::File>(path, options_for(transport));
        return std::string("ok");
    });
    if (!opened) return lines;
    k7m::File& f = *opened;
    EXPECT_EQ(f.transport(), transport);
    note(lines, "program", [&] { return f.program(); });
    note(lines, "time stamp", [&] { return f.time_stamp(); });
    note(lines, "highest", [&] { return std::to_string(f.highest_qel_number()); });
    note(lines, "header", [&] { return joined(f.header()); });
    note(lines, "geometries", [&] { return joined(f.geometry_names()); });
    note(lines, "results", [&] { return joined(f.result_names()); });
    std::vector<std::string> names;
    note(lines, "array names", [&] { return joined(names = f.array_names()); });
    note(lines, "every name's numbers", [&] {
        std::string text;
        for (const auto& named : f.all_qel_numbers())
            text += " " + named.name + ":" + numbers_text(named.qel_numbers);
        return text;
    });
    for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {
        std::vector<std::int32_t> numbers;
        note(lines, "numbers " + name, [&] { return numbers_text(numbers = f.qel_numbers(name)); });
        note(lines, "last step of " + name,
             [&] { return array_text(f.array(name, numbers.empty() ? 0 : numbers.size() - 1)); });
    }
    for (const std::string probe : {"NOSUCH", "", "TWO WORDS", "TOOLONGNAME"})
        note(lines, "numbers of '" + probe + "'",
             [&] { return numbers_text(f.qel_numbers(probe)); });
    std::vector<k7m::DirectoryEntry> directory;
    note(lines, "directory", [&] {
        std::string text;
        for (const auto& e : directory = f.directory())
            text += " " + std::to_string(e.qel_number) + ":" + std::to_string(e.info.count) +
                    std::string(k7m::type_name(e.info.type));
        return text;
    });
    std::vector<std::int32_t> delivered, all;
    for (const auto& e : directory) {
        all.push_back(e.qel_number);
        if (k7m::is_delivered(e.info.type)) delivered.push_back(e.qel_number);
    }
    const std::int32_t highest = f.highest_qel_number();
    for (std::int32_t n : {-1, 0, highest, highest + 1}) all.push_back(n);
    for (const std::int32_t n : all) {
        note(lines, "array " + std::to_string(n), [&] { return array_text(f.array(n)); });
        note(lines, "info " + std::to_string(n), [&] {
            const auto info = f.info(n);
            return info
                       ? std::string(k7m::type_name(info->type)) + " " + std::to_string(info->count)
                       : std::string("none");
        });
    }
    note(lines, "arrays of all delivered", [&] {
        std::string text;
        for (const auto& a : f.arrays(delivered)) text += " " + array_text(a);
        return text;
    });
    note(lines, "arrays of all", [&] { return std::to_string(f.arrays(all).size()); });
    note(lines, "damage", [&] {
        const k7m::Damage d = f.damage();
        return numbers_text(d.beyond_end) + " /" + joined(d.refused_reads);
    });
    note(lines, "close", [&] { return std::to_string(f.close()); });
    return lines;
}

struct Case {
    std::string name;
    std::function<void(const std::string& path)> write;
};

void sample(const std::string& path, ProgramKind kind) {
    program_file(kind, sample_content(kind)).write(path);
}

// Every element type, an empty array, counts that differ, an unknown type code.
void all_types(const std::string& path) {
    const std::vector<std::int32_t> ints{1, -2, 3};
    const std::vector<float> reals{1.5f, -2.0f, 0.1f};
    const std::vector<double> doubles{1.0 / 3, -1e300, 0.0};
    QelFileBuilder(12)
        .add_ints(1, ints)
        .add_reals(2, reals)
        .add_doubles(3, doubles)
        .add_chars(4, "characters")
        .add_raw(5, 4, {1, 2, 3}, 3, 3)   // complex
        .add_raw(6, 1, {1, 2, 3}, 10, 8)  // fewer stored than allocated
        .add_raw(7, 1, {1, 2}, 2, 2)
        .add_ints(8, std::vector<std::int32_t>{})
        .add_raw(11, 3, {7, 7, 7, 7}, 2, 2)
        .write(path);
    auto entry = read_mfp_entry(path, 7);
    entry[1] = 9;  // a type code the format does not know
    patch_mfp_entry(path, 7, entry);
    convert_to_big_endian(path, 8);
}

// The directory promises more of the big array than the file holds.
void cut_off(const std::string& path) {
    write_sample_result(path, ProgramKind::Tirpan, 2, 20'000);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4096);
}

void non_ascii_texts(const std::string& path) {
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    content.header = {"Title", "Caf\xE9 model", "first\nsecond"};
    content.geometries = {"Web fr\xC3\xA4me", "Deck"};
    tirpan_file(content).write(path);
}

// More than 128 arrays, stored as version 0 did: opening converts the directory.
void version_zero(const std::string& path) {
    ProgramFileContent content = sample_content(ProgramKind::Lantor);
    content.directory_size = 200;
    content.data_names = 40;
    lantor_file(content).write(path);
    to_version_zero(path);
}

std::vector<Case> cases() {
    std::vector<Case> all = {
        {"lantor", [](const std::string& p) { sample(p, ProgramKind::Lantor); }},
        {"tirpan", [](const std::string& p) { sample(p, ProgramKind::Tirpan); }},
        {"dorven", [](const std::string& p) { sample(p, ProgramKind::Dorven); }},
        {"tirpan_big_endian_12",
         [](const std::string& p) {
             sample(p, ProgramKind::Tirpan);
             convert_to_big_endian(p, 12);
         }},
        {"lantor_big_endian_8",
         [](const std::string& p) {
             sample(p, ProgramKind::Lantor);
             convert_to_big_endian(p, 8);
         }},
        {"dorven_version_0_small",
         [](const std::string& p) {
             sample(p, ProgramKind::Dorven);
             set_version(p, 0);
         }},
        {"lantor_version_0_converted", version_zero},
        {"steps_and_a_big_array",
         [](const std::string& p) { write_sample_result(p, ProgramKind::Tirpan, 7, 100'000); }},
        {"every_element_type", all_types},
        {"cut_off", cut_off},
        {"non_ascii_texts", non_ascii_texts},
        {"no_arrays", [](const std::string& p) { QelFileBuilder(4).write(p); }},
        {"not_qel", [](const std::string& p) { std::ofstream(p) << std::string(4096, 'x'); }},
    };
    for (const std::string& name : corpus_case_names())
        all.push_back({"corpus_" + name, [name](const std::string& p) {
                           copy_result_file(load_corpus_case(name), p);
                       }});
    return all;
}

class BothTransports : public ::testing::TestWithParam<Case> {};

TEST_P(BothTransports, GiveTheSameAnswers) {
    ScratchDir dir;
    const std::string local = (dir.path() / "local.qel").string();
    const std::string isolated = (dir.path() / "isolated.qel").string();
    // One file, copied: the writers of old versions stamp the header with
    // the time they write it.
    GetParam().write(local);
    std::filesystem::copy_file(local, isolated);
    const auto in_process = answers(local, k7m::Transport::in_process);
    const auto runner = answers(isolated, k7m::Transport::runner);
    ASSERT_EQ(in_process.size(), runner.size()) << joined(in_process) << "\n" << joined(runner);
    for (std::size_t i = 0; i < runner.size(); ++i) EXPECT_EQ(in_process[i], runner[i]);
}

INSTANTIATE_TEST_SUITE_P(Files, BothTransports, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Ranges at the edges that matter: the first element, across a record's
// end (512 bytes: 128 or 64 elements), the last element, the whole array,
// an empty range at its end; and ranges that reach past it.
std::vector<k7m::ArrayRange> edge_ranges(const k7m::DirectoryEntry& e) {
    const std::size_t n = e.info.count;
    const std::size_t per_record = 512 / k7m::element_size(e.info.type);
    std::vector<k7m::ArrayRange> ranges{{e.qel_number, 0, n}, {e.qel_number, n, 0}};
    if (n == 0) return ranges;
    ranges.push_back({e.qel_number, 0, 1});
    ranges.push_back({e.qel_number, n - 1, 1});
    ranges.push_back({e.qel_number, n / 2, n - n / 2});
    if (n > per_record) {
        ranges.push_back({e.qel_number, per_record - 1, 2});
        ranges.push_back({e.qel_number, per_record, n - per_record});
    }
    return ranges;
}

std::string range_text(const k7m::ArrayRange& r) {
    return std::to_string(r.qel_number) + "[" + std::to_string(r.first) + "+" +
           std::to_string(r.count) + "]";
}

// What `a` must hold of the whole array `whole` to be the range `r`.
void expect_slice(const k7m::Array& a, const k7m::Array& whole, const k7m::ArrayRange& r) {
    const std::size_t size = k7m::element_size(whole.type());
    EXPECT_EQ(a.qel_number(), r.qel_number);
    EXPECT_EQ(a.type(), whole.type()) << range_text(r);
    EXPECT_EQ(a.first(), r.first) << range_text(r);
    ASSERT_EQ(a.size(), r.count) << range_text(r);
    const auto expected = whole.bytes().subspan(r.first * size, r.count * size);
    EXPECT_TRUE(std::equal(a.bytes().begin(), a.bytes().end(), expected.begin(), expected.end()))
        << range_text(r);
}

// Every range of every delivered array read at once, each compared with
// its slice of the whole array; a few alone; those past the end refused.
void check_ranges(const std::string& path, k7m::Transport transport) {
    std::unique_ptr<k7m::File> opened;
    try {
        opened = std::make_unique<k7m::File>(path, options_for(transport));
    } catch (const k7m::FileOpenError&) {
        return;  // the files that do not open: GiveTheSameAnswers covers them
    }
    k7m::File& f = *opened;
    std::vector<k7m::ArrayRange> ranges;
    std::map<std::int32_t, k7m::Array> wholes;
    for (const auto& e : f.directory()) {
        if (!k7m::is_delivered(e.info.type)) continue;
        try {
            wholes.emplace(e.qel_number, f.array(e.qel_number));
        } catch (const k7m::UnreadableArrayError&) {
            EXPECT_THROW(f.array(e.qel_number, 0, 1), k7m::UnreadableArrayError);
            continue;  // cut off: its ranges are refused too
        }
        for (const auto& r : edge_ranges(e)) ranges.push_back(r);
        const std::size_t n = e.info.count;
        for (const k7m::ArrayRange past :
             {k7m::ArrayRange{e.qel_number, n, 1}, k7m::ArrayRange{e.qel_number, 0, n + 1},
              k7m::ArrayRange{e.qel_number, n + 1, 0}})
            EXPECT_THROW(f.array(past.qel_number, past.first, past.count), k7m::RangeError)
                << range_text(past);
    }
    const auto together = f.arrays(ranges);
    ASSERT_EQ(together.size(), ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        expect_slice(together[i], wholes.at(ranges[i].qel_number), ranges[i]);
        if (i % 5 == 0) {
            const auto& r = ranges[i];
            expect_slice(f.array(r.qel_number, r.first, r.count), wholes.at(r.qel_number), r);
        }
    }
    EXPECT_THROW(f.array(-1, 0, 0), k7m::NoSuchArrayError);
}

TEST_P(BothTransports, ReadRangesThatAreSlicesOfWholeArrays) {
    ScratchDir dir;
    for (const auto transport : {k7m::Transport::in_process, k7m::Transport::runner}) {
        const std::string path = (dir.path() / (transport_name(transport) + ".qel")).string();
        GetParam().write(path);
        SCOPED_TRACE(transport_name(transport));
        check_ranges(path, transport);
    }
}

std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `stored` as it reads in the machine's byte order.
std::string in_machine_order(std::string stored, std::endian order, std::size_t element) {
    if (order != std::endian::native)
        for (std::size_t at = 0; at + element <= stored.size(); at += element)
            std::reverse(stored.begin() + static_cast<std::ptrdiff_t>(at),
                         stored.begin() + static_cast<std::ptrdiff_t>(at + element));
    return stored;
}

// In-process, an array's data range holds the very bytes array() reads, in
// the file's byte order (big-endian files reversed per element); what
// array() refuses, data_range() refuses alike; a runner tells neither.
class DataRanges : public ::testing::TestWithParam<Case> {};

TEST_P(DataRanges, HoldWhatArrayReads) {
    ScratchDir dir;
    const std::string path = (dir.path() / "f.qel").string();
    GetParam().write(path);
    std::unique_ptr<k7m::File> opened;
    if (thrown([&] {
            opened = std::make_unique<k7m::File>(path, options_for(k7m::Transport::in_process));
        }) != "nothing")
        return;  // a file that does not open has no ranges to ask
    k7m::File& f = *opened;
    const std::string file = file_contents(path);
    for (const auto& e : f.directory()) {
        const std::int32_t n = e.qel_number;
        if (!k7m::is_delivered(e.info.type)) {
            EXPECT_EQ(thrown([&] { f.data_range(n); }), thrown([&] { f.array(n); })) << n;
            continue;
        }
        const k7m::DataRange range = f.data_range(n);
        EXPECT_EQ(range.length, e.info.bytes()) << n;
        ASSERT_LE(range.offset + range.length, file.size()) << n;
        const std::string stored = file.substr(range.offset, range.length);
        const k7m::Array a = f.array(n);
        const std::string read(reinterpret_cast<const char*>(a.bytes().data()), a.bytes().size());
        EXPECT_EQ(in_machine_order(stored, f.byte_order(), k7m::element_size(e.info.type)), read)
            << n;
    }
    const std::int32_t beyond = f.highest_qel_number() + 1;
    EXPECT_EQ(thrown([&] { f.data_range(beyond); }), "NoSuchArrayError");
    k7m::File isolated(path, options_for(k7m::Transport::runner));
    EXPECT_THROW(isolated.byte_order(), k7m::Error);
    EXPECT_THROW(isolated.data_range(1), k7m::Error);
}

INSTANTIATE_TEST_SUITE_P(Files, DataRanges, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// A file that refuses reads (its read lock) gives no ranges either; the byte
// order is its storage format's.
TEST(DataRanges, OfAReadLockedFileAreRefused) {
    ScratchDir dir;
    const std::string path = (dir.path() / "locked.qel").string();
    sample(path, ProgramKind::Tirpan);
    convert_to_big_endian(path, 8);
    qel::testing::patch_header(path, 109, "   3");
    k7m::File f(path, options_for(k7m::Transport::in_process));
    EXPECT_EQ(f.byte_order(), std::endian::big);
    const std::int32_t n = f.directory().front().qel_number;
    EXPECT_EQ(thrown([&] { f.data_range(n); }).substr(0, 20), "UnreadableArrayError");
    EXPECT_EQ(thrown([&] { f.data_range(n); }), thrown([&] { f.array(n); }));
}

// A file cut short after it was opened: its arrays beyond the new end are
// refused alike alone and together, and the File goes on answering. In-process
// (the directory as opened) they are unreadable; a runner, which looks at the
// file again, finds no such array.
TEST(BothTransports, ArraysCutOffSinceTheOpenAreRefusedAloneAndTogether) {
    ScratchDir dir;
    for (const auto transport : {k7m::Transport::in_process, k7m::Transport::runner}) {
        SCOPED_TRACE(transport_name(transport));
        const std::string path = (dir.path() / (transport_name(transport) + ".qel")).string();
        write_sample_result(path, ProgramKind::Tirpan, 2, 20'000);
        k7m::File f(path, options_for(transport));
        std::vector<std::int32_t> numbers;
        for (const auto& e : f.directory())
            if (k7m::is_delivered(e.info.type)) numbers.push_back(e.qel_number);
        ASSERT_FALSE(numbers.empty());
        const std::int32_t last = numbers.back();
        std::filesystem::resize_file(path, 4096);
        if (transport == k7m::Transport::in_process) {
            EXPECT_THROW(f.array(last), k7m::UnreadableArrayError);
            EXPECT_THROW(f.arrays(numbers), k7m::UnreadableArrayError);
        } else {
            EXPECT_THROW(f.array(last), k7m::NoSuchArrayError);
            EXPECT_THROW(f.arrays(numbers), k7m::NoSuchArrayError);
        }
        EXPECT_EQ(f.directory().back().qel_number, last);  // still answering
    }
}

// Standard output (descriptor 1) sent to a file while it lives.
class StandardOutputToFile {
  public:
    explicit StandardOutputToFile(const std::string& path)
        : saved_(::dup(1)), file_(::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600)) {
        std::fflush(stdout);
        ::dup2(file_, 1);
    }
    ~StandardOutputToFile() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        ::close(file_);
    }

  private:
    int saved_, file_;
};

// A QEL file without the data manager's book-keeping: the library reports,
// on its standard output, every array of it that it cannot read.
// The library's message lines with the clock time in their first line
// ("YY-MM-DD hh:mm:ss") put as "<time>": two openings a second apart are
// told the same message.
std::vector<std::string> without_clock(std::vector<std::string> lines) {
    static const std::regex clock(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (std::string& line : lines) line = std::regex_replace(line, clock, "<time>");
    return lines;
}

TEST(InProcess, TheLibrarysMessagesAreTheFilesNotTheCallersStandardOutput) {
    ScratchDir dir;
    const std::string path = (dir.path() / "plain.qel").string();
    QelFileBuilder(4).add_ints(1, std::vector<std::int32_t>{1, 2}).write(path);
    const std::string printed = (dir.path() / "stdout.txt").string();
    std::vector<std::string> lines;
    {
        const StandardOutputToFile redirected(printed);
        k7m::File f(path, options_for(k7m::Transport::in_process));
        EXPECT_EQ(f.program(), "UNKNOWN");
        lines = f.library_lines();
    }
    EXPECT_EQ(std::filesystem::file_size(printed), 0u);
    k7m::File isolated(path, options_for(k7m::Transport::runner));
    EXPECT_EQ(isolated.program(), "UNKNOWN");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(without_clock(lines).front(), lines.front());  // the time is where it is looked for
    // What the runner sent among its replies.
    EXPECT_EQ(without_clock(lines), without_clock(isolated.library_lines()));
}

// Eight threads at once: four on one shared File, four on a File each (one
// file's copies), each asking everything and reading every array many times.
TEST(InProcess, ThreadsShareAFileAndReadFilesOfTheirOwn) {
    ScratchDir dir;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::vector<std::string> paths;
    for (int i = 0; i < kThreads; ++i) {
        paths.push_back((dir.path() / ("t" + std::to_string(i) + ".qel")).string());
        write_sample_result(paths.back(), ProgramKind::Tirpan, 5, 50'000);
    }
    const auto expected = answers(paths[0], k7m::Transport::in_process);
    k7m::File shared(paths[0], options_for(k7m::Transport::in_process));
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::unique_ptr<k7m::File> own;
            if (t % 2 == 1)
                own =
                    std::make_unique<k7m::File>(paths[t], options_for(k7m::Transport::in_process));
            k7m::File& f = own ? *own : shared;
            for (int round = 0; round < kRounds; ++round) {
                std::string text = f.program() + joined(f.array_names());
                for (const auto& e : f.directory())
                    if (k7m::is_delivered(e.info.type)) text += array_text(f.array(e.qel_number));
                seen[t].push_back(text);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kRounds));
        for (const auto& text : seen[t]) EXPECT_EQ(text, seen[0][0]) << "thread " << t;
    }
    EXPECT_EQ(answers(paths[1], k7m::Transport::in_process), expected);
}

k7m::Options mapping_options() {
    auto options = options_for(k7m::Transport::in_process);
    options.map_file = true;
    return options;
}

std::vector<std::byte> bytes_of(const k7m::Array& a) {
    return {a.bytes().begin(), a.bytes().end()};
}

// Views of the file where it is in the machine's order, copies where it is
// not: either way the arrays a default File reads.
TEST(InProcess, AMappedFileGivesWhatReadsGive) {
    ScratchDir dir;
    const std::string native = (dir.path() / "native.qel").string();
    const std::string swapped = (dir.path() / "swapped.qel").string();
    const auto sample = write_sample_result(native, ProgramKind::Tirpan, 3, 100'000);
    write_sample_result(swapped, ProgramKind::Tirpan, 3, 100'000);
    convert_to_big_endian(swapped, 12);
    for (const std::string& path : {native, swapped}) {
        k7m::File mapped(path, mapping_options());
        k7m::File read(path, options_for(k7m::Transport::in_process));
        std::vector<std::int32_t> numbers = sample.step_numbers;
        numbers.push_back(sample.big_number);
        for (const std::int32_t n : numbers)
            EXPECT_EQ(bytes_of(mapped.array(n)), bytes_of(read.array(n))) << path << " " << n;
        // Views of one mapping are the same bytes every time; copies are not.
        const bool same = mapped.array(sample.big_number).bytes().data() ==
                          mapped.array(sample.big_number).bytes().data();
        EXPECT_EQ(same, path == native) << path;
        const auto together = mapped.arrays(numbers);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(bytes_of(together[i]), bytes_of(read.array(numbers[i])));
    }
}

// The address and thread sanitizers catch the signal, report it and exit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerCatchesSignals = true;
#else
constexpr bool kSanitizerCatchesSignals = false;
#endif

// SIGBUS, or under a sanitizer its report of one and a failure status.
bool killed_by_a_bus_error(int status) {
    if (kSanitizerCatchesSignals) return WIFEXITED(status) && WEXITSTATUS(status) != 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

// The one way a mapping faults: the file cut short under a view. Reading the
// lost part raises SIGBUS; the default reads, and refuses the cut-off array.
TEST(InProcess, AFileCutShortUnderAViewFaultsAndUnderTheDefaultIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir dir;
    const std::string path = (dir.path() / "cut.qel").string();
    const auto sample = write_sample_result(path, ProgramKind::Tirpan, 3, 100'000);
    EXPECT_EXIT(
        {
            k7m::File f(path, mapping_options());
            const k7m::Array big = f.array(sample.big_number);
            std::filesystem::resize_file(path, 4096);
            volatile double last = big.values<double>().back();
            (void)last;
            std::_Exit(0);
        },
        killed_by_a_bus_error, kSanitizerCatchesSignals ? "BUS" : "");
    write_sample_result(path, ProgramKind::Tirpan, 3, 100'000);
    k7m::File f(path, options_for(k7m::Transport::in_process));
    std::filesystem::resize_file(path, 4096);
    EXPECT_EQ(thrown([&] { f.array(sample.big_number); }),
              "UnreadableArrayError " + std::to_string(sample.big_number) + " 3 100000");
}

}  // namespace
