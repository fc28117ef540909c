// Writes the fuzzers' seed inputs.
//
//   qel_fuzz_seeds files DIR [CORPUS_DIR]   QEL files: each program type, plain
//                                           arrays of every type, big-endian,
//                                           version 0 and broken variants, plus
//                                           CORPUS_DIR/*/result.qel copied
//   qel_fuzz_seeds commands DIR             command scripts for fuzz_commands
//   qel_fuzz_seeds replies DIR              a runner's replies for fuzz_replies
//   qel_fuzz_seeds dictionary FILE          the libFuzzer dictionary
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_table.hpp"
#include "program_files.hpp"
#include "protocol.hpp"
#include "qel_writer.hpp"
#include "result_file_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel::testing;

// Arrays of every element type, one stored short of its allocation.
QelFileBuilder plain_file() {
    const std::vector<std::int32_t> ints{1, -2, 3, 2147483647};
    const std::vector<float> reals{1.5f, -0.25f};
    const std::vector<double> doubles{3.25, -1e300, 0.0};
    QelFileBuilder b(20);
    b.add_ints(1, ints).add_reals(2, reals).add_doubles(3, doubles).add_chars(4, "TEXT OF A FILE");
    b.add_raw(5, 4, {1, 2, 3, 4}, 2, 2);  // complex
    b.add_raw(6, 1, {7, 8, 9}, 3, 2);     // stored short of allocated
    return b;
}

void write_plain_variants(const fs::path& dir) {
    const auto at = [&](const char* name) { return (dir / name).string(); };
    plain_file().write(at("plain.qel"));
    plain_file().write(at("plain_be12.qel"));
    convert_to_big_endian(at("plain_be12.qel"), 12);
    plain_file().write(at("plain_be8.qel"));
    convert_to_big_endian(at("plain_be8.qel"), 8);
    plain_file().write(at("plain_v0.qel"));
    set_version(at("plain_v0.qel"), 0);
    QelFileBuilder(1).write(at("empty_directory.qel"));

    // Directory entries pointing outside the file, at the header, or claiming
    // more elements than exist.
    plain_file().write(at("bad_entries.qel"));
    patch_mfp_entry(at("bad_entries.qel"), 1, {999999, 1, 4, 4});
    patch_mfp_entry(at("bad_entries.qel"), 2, {1, 2, 2, 2});
    patch_mfp_entry(at("bad_entries.qel"), 3, {3, 3, 100000, 100000});
    patch_mfp_entry(at("bad_entries.qel"), 4, {-5, 5, -1, -1});
    // Header counts that do not fit the file.
    plain_file().write(at("bad_header.qel"));
    patch_header(at("bad_header.qel"), 133, "99999999");
    plain_file().write(at("bad_version.qel"));
    set_version(at("bad_version.qel"), 99);
}

void write_program_files(const fs::path& dir) {
    const std::pair<const char*, ProgramKind> kinds[] = {{"lantor", ProgramKind::Lantor},
                                                         {"tirpan", ProgramKind::Tirpan},
                                                         {"dorven", ProgramKind::Dorven}};
    for (const auto& [name, kind] : kinds) {
        const std::string base = (dir / name).string();
        ProgramFileContent content = sample_content(kind);
        program_file(kind, content).write(base + ".qel");
        program_file(kind, content).write(base + "_be.qel");
        convert_to_big_endian(base + "_be.qel");
        content.fixed_layout = true;
        program_file(kind, content).write(base + "_fixed.qel");
        // Broken book-keeping: a short name record and a counter out of range.
        ProgramFileContent broken = sample_content(kind);
        auto builder = program_file(kind, broken);
        builder.truncate_book_record(103, 3).set_numqel(1, 1 << 30);
        builder.write(base + "_broken.qel");
        ProgramFileContent odd = sample_content(kind);
        odd.lencgr = -1;
        odd.load_steps = 5;
        odd.parameters["NSTEP"] = 100000;
        program_file(kind, odd).write(base + "_odd_counts.qel");
    }
}

// The reference files are extra seeds; without them the project's own files suffice.
void copy_corpus(const fs::path& corpus, const fs::path& dir) {
    if (!fs::is_directory(corpus)) {
        std::fprintf(stderr, "no reference corpus at %s: seeds from the project's files only\n",
                     corpus.string().c_str());
        return;
    }
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const fs::path file = entry.path() / "result.qel";
        if (fs::is_regular_file(file))
            fs::copy_file(file, dir / ("corpus_" + entry.path().filename().string() + ".qel"),
                          fs::copy_options::overwrite_existing);
    }
}

// Lines of the protocol: a command word with its argument (none when empty).
std::string line(std::string_view word, std::string_view argument = {},
                 std::string_view end = "\n") {
    std::string text(word);
    if (!argument.empty()) text += ' ' + std::string(argument);
    return text + std::string(end);
}

// Every command of the protocol, the extensions too, with arguments in range,
// out of range and malformed.
std::vector<std::string> command_scripts() {
    using namespace k7m::protocol;
    const std::string queries = line(kCall, kGetProgram) + line(kCall, kGetMaxarrs) +
                                line(kCall, kGetTimestamp) + line(kCall, "NOTHING");
    const std::string lists =
        line(kGetHeader) + line(kGetGeomnames) + line(kGetResnames) + line(kGetArrnams);
    const std::string by_name = line(kGetQelnums, "MSTRU") + line(kGetQelnums, "TNPRES") +
                                line(kPullArray, "1 MSTRU") + line(kPullArray, "2 TNPRES");
    const std::string by_number = line(kPullArrayN, "1") + line(kPullArrayN, "101") +
                                  line(kPullArrayN, "-1") + line(kPullArrayN, "2147483647");
    const std::string info = line(kGetArrinfo, "1") + line(kGetArrinfo, "0") +
                             line(kGetArrinfo, "-7") + line(kGetArrinfo, "99999999999") +
                             line(kGetArrinfo, "x") + line(kGetArrinfo);
    const std::string files = line(kInitialize, "1") + line(kCall, kGetProgram) +
                              line(kInitialize, "2") + line(kGetArrnams) +
                              line(kInitialize, "nosuch") + line(kGetHeader);
    const std::string malformed = line(kGetQelnums, " ") + line(kPullArray, "x") +
                                  line(kPullArray, "0 MSTRU") + line(kPullArrayN) + "\n" +
                                  line(kExit) + line(kGetHeader);
    const std::string crlf = line(kCall, kGetTimestamp, "\r\n") + line(kGetResnames, {}, "\r\n") +
                             line(kExit, {}, "\r\n");
    const std::string directory = line(kGetArrdir, "1 200") + line(kGetArrdir, "0 0") +
                                  line(kGetArrdir, "-5 3") + line(kGetArrdir, "1 2000000") +
                                  line(kGetArrdir, "7") + line(kGetArrdir, "x y") +
                                  line(kGetArrdir);
    const std::string many = line(kPullArraysN, "1 2 3") + line(kPullArraysN, "101 -1 0 101") +
                             line(kPullArraysN, "2147483647") + line(kPullArraysN, "1 x") +
                             line(kPullArraysN, "1:0:2 101:3:1 1:5:0 1:x:1 1:1") +
                             line(kPullArraysN);
    return {queries, lists, by_name, by_number, info, files, malformed, crlf, directory, many};
}

// First byte: the file opened first; then protocol lines.
void write_command_seeds(const fs::path& dir) {
    const std::vector<std::string> scripts = command_scripts();
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        for (unsigned char file = 0; file < 4; ++file) {
            std::ofstream out(dir / ("commands_" + std::to_string(i) + "_" + std::to_string(file)),
                              std::ios::binary);
            out << static_cast<char>(file) << scripts[i];
        }
    }
}

// Names of the runner's objects for the replies, in the form the client
// takes; fuzz_replies makes the objects that an input's lines name.
std::string object_name(char digit) {
    std::string uuid = "00000000-0000-4000-8000-000000000000";
    uuid.back() = digit;
    return std::string(k7m::protocol::kNamePrefix) + uuid;
}
const std::string kSeedRunner = object_name('1');
const std::string kSeedSegment = object_name('2');

// What a runner answers to the questions fuzz_replies asks, in its order:
// INITIALIZE with the time stamp and highest number, the program, the
// header, geometry, result and array names, the QEL numbers of MSTRU,
// GET_ARRINFO 1, a pull of array 1, the numbers of TNPRES and the pull of
// its first; and variants that break off, refuse or point outside.
std::vector<std::string> reply_scripts() {
    using namespace k7m::protocol;
    const auto lines = [](std::initializer_list<std::string_view> items) {
        std::string text;
        for (const std::string_view item : items) text += std::string(item) + "\n";
        return text;
    };
    const std::string double_code = std::to_string(QEL_TYPE_DOUBLE);
    const std::string opened =
        lines({" Msg_no 1", kDone, kSeedRunner, kDone, "2026-12-15 02:00:00", kDone, "7"});
    const std::string asked =
        lines({kDone, "MSTRU", "2", "FIRST LINE", "SECOND LINE", "1", "NODES", "1", "TNPRES", "2",
               "MSTRU", "TNPRES", "1", "1", kDone, double_code + " 4"});
    const auto pull = [&](std::string_view handle) {
        return lines({kPulled, double_code + " 4", std::string(kSegmentPrefix) + kSeedSegment,
                      std::string(kHandlePrefix) + std::string(handle)});
    };
    const std::string by_name = lines({"1", "5", kNothing, kDone, "1 0"});
    const std::string batches = opened + lines({kDone, "MSTRU", "-2", "A\rB", "C", "1", "D"});
    const std::string not_found = lines({kFileNotFound, kDone, kSeedRunner, kDone, "", kDone, "0"});
    const std::string not_qel = lines(
        {" Msg_no 12", " *** not a result file ***", kDone, kSeedRunner, kDone, "", kDone, "0"});
    const std::string refused =
        opened + lines({kDone, "MSTRU", std::string(kRefusedPrefix) + "too many"});
    return {opened + asked + pull("0") + by_name,
            opened + asked + pull("4090") + by_name,
            opened + asked + pull("-8"),
            batches,
            not_found,
            not_qel,
            refused};
}

void write_reply_seeds(const fs::path& dir) {
    const std::vector<std::string> scripts = reply_scripts();
    for (std::size_t i = 0; i < scripts.size(); ++i)
        std::ofstream(dir / ("replies_" + std::to_string(i)), std::ios::binary) << scripts[i];
}

// A libFuzzer dictionary entry: the bytes quoted, with \xNN for the others.
std::string dictionary_entry(std::string_view bytes) {
    std::string entry = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            entry += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            entry += hex;
        }
    }
    return entry + "\"\n";
}

// The format's magic values and the protocol's words, taken from the code
// that defines them, for the mutators of every target.
void write_dictionary(const fs::path& file) {
    using namespace k7m::protocol;
    std::vector<std::string> words = {std::string(qel::qellib::kFileId)};
    for (const int code : {8, 12, qel::qellib::kRunningSystem})
        words.push_back(std::to_string(code));
    for (const std::string_view w :
         {kInitialize, kCall, kGetProgram, kGetTimestamp, kGetMaxarrs, kGetHeader, kGetGeomnames,
          kGetResnames, kGetArrnams, kGetQelnums, kPullArray, kPullArrayN, kExit, kGetArrinfo,
          kGetArrdir, kPullArraysN})
        words.push_back(std::string(w) + ' ');
    for (const std::string_view w :
         {kDone, kNothing, kPulled, kFileNotFound, kSegmentPrefix, kHandlePrefix, kRefusedPrefix})
        words.emplace_back(w);
    words.push_back("\r\n");
    words.push_back(kSeedRunner);
    words.push_back(kSeedSegment);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (const std::string& w : words) out << dictionary_entry(w);
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (mode != "files" && mode != "commands" && mode != "replies" && mode != "dictionary") {
        std::fprintf(stderr,
                     "usage: %s files DIR [CORPUS_DIR] | commands DIR | replies DIR | "
                     "dictionary FILE\n",
                     argv[0]);
        return 2;
    }
    try {
        if (mode == "dictionary") {
            write_dictionary(argv[2]);
            return 0;
        }
        const fs::path dir = argv[2];
        fs::create_directories(dir);
        if (std::string(argv[1]) == "commands") {
            write_command_seeds(dir);
            return 0;
        }
        if (mode == "replies") {
            write_reply_seeds(dir);
            return 0;
        }
        write_plain_variants(dir);
        write_program_files(dir);
        if (argc > 3) copy_corpus(argv[3], dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot write the seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
