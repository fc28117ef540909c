// Writes the fuzzers' seed inputs.
//
//   qel_fuzz_seeds files DIR [CORPUS_DIR]   QEL files: each program type, plain
//                                           arrays of every type, big-endian,
//                                           version 0 and broken variants, plus
//                                           CORPUS_DIR/*/result.qel copied
//   qel_fuzz_seeds commands DIR             command scripts for fuzz_commands
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "program_files.hpp"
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

// First byte: the file opened first; then protocol lines.
void write_command_seeds(const fs::path& dir) {
    const std::vector<std::string> scripts = {
        "CALL GET_PROGRAM\nCALL GET_MAXARRS\nCALL GET_TIMESTAMP\nCALL NOTHING\n",
        "GET_HEADER\nGET_GEOMNAMES\nGET_RESNAMES\nGET_ARRNAMS\n",
        "GET_QELNUMS MSTRU\nGET_QELNUMS TNPRES\nPULL_ARRAY 1 MSTRU\nPULL_ARRAY 2 TNPRES\n",
        "PULL_ARRAY_N 1\nPULL_ARRAY_N 101\nPULL_ARRAY_N -1\nPULL_ARRAY_N 2147483647\n",
        "INITIALIZE 1\nCALL GET_PROGRAM\nINITIALIZE 2\nGET_ARRNAMS\nINITIALIZE "
        "nosuch\nGET_HEADER\n",
        "GET_QELNUMS \nPULL_ARRAY x\nPULL_ARRAY 0 MSTRU\nPULL_ARRAY_N\n\nEXIT\nGET_HEADER\n",
        "CALL GET_TIMESTAMP\r\nGET_RESNAMES\r\nEXIT\r\n",
    };
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        for (unsigned char file = 0; file < 4; ++file) {
            std::ofstream out(dir / ("commands_" + std::to_string(i) + "_" + std::to_string(file)),
                              std::ios::binary);
            out << static_cast<char>(file) << scripts[i];
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::string(argv[1]) != "files" && std::string(argv[1]) != "commands")) {
        std::fprintf(stderr, "usage: %s files DIR [CORPUS_DIR] | commands DIR\n", argv[0]);
        return 2;
    }
    try {
        const fs::path dir = argv[2];
        fs::create_directories(dir);
        if (std::string(argv[1]) == "commands") {
            write_command_seeds(dir);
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
