// qel_sample_files DIR: writes one sample result file per program type into
// DIR (lantor.qel, tirpan.qel, dorven.qel), for trying the runner by hand, and
// the variants a reader must cope with: big-endian storage formats 12 and 8
// (tirpan_be.qel, lantor_be8.qel) and an old version 0 (dorven_v0.qel; the
// library converts that one in place when it opens it). rerun/tirpan.qel is
// the TIRPAN sample as a second run of its model would write it, for trying
// `qel diff` as a regression gate: another last header line and one value of
// the last load step of TNPRES off by a rounding. It lies in a folder of its
// own, so that what reads every sample (DIR/*.qel) reads the six alone.
#include <exception>
#include <filesystem>
#include <iostream>

#include "program_files.hpp"
#include "qel_writer.hpp"

namespace {

void write_rerun(const std::filesystem::path& path) {
    using namespace qel::testing;
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    content.header.back() += ", run 2";
    ResultFileBuilder builder = tirpan_file(content);
    // The sample's TNPRES of load step 3 is 300 ... 305.
    builder.add_array("TNPRES", "POST", "DP", content.load_steps,
                      Doubles{300.0, 301.0, 302.0, 303.0, 304.0, 305.0000002});
    std::filesystem::create_directories(path.parent_path());
    builder.write(path.string());
    std::cout << path.string() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using qel::testing::ProgramKind;
    if (argc != 2) {
        std::cerr << "usage: qel_sample_files DIR\n";
        return 2;
    }
    try {
        const fs::path dir(argv[1]);
        fs::create_directories(dir);
        enum class Variant { AsWritten, BigEndian12, BigEndian8, Version0 };
        const struct {
            ProgramKind kind;
            const char* file;
            Variant variant;
        } samples[] = {{ProgramKind::Lantor, "lantor.qel", Variant::AsWritten},
                       {ProgramKind::Tirpan, "tirpan.qel", Variant::AsWritten},
                       {ProgramKind::Dorven, "dorven.qel", Variant::AsWritten},
                       {ProgramKind::Tirpan, "tirpan_be.qel", Variant::BigEndian12},
                       {ProgramKind::Lantor, "lantor_be8.qel", Variant::BigEndian8},
                       {ProgramKind::Dorven, "dorven_v0.qel", Variant::Version0}};
        for (const auto& s : samples) {
            const std::string path = (dir / s.file).string();
            qel::testing::program_file(s.kind, qel::testing::sample_content(s.kind)).write(path);
            switch (s.variant) {
                case Variant::AsWritten:
                    break;
                case Variant::BigEndian12:
                    qel::testing::convert_to_big_endian(path, 12);
                    break;
                case Variant::BigEndian8:
                    qel::testing::convert_to_big_endian(path, 8);
                    break;
                case Variant::Version0:
                    qel::testing::set_version(path, 0);
                    break;
            }
            std::cout << path << '\n';
        }
        write_rerun(dir / "rerun" / "tirpan.qel");
    } catch (const std::exception& e) {
        std::cerr << "qel_sample_files: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
