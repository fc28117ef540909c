// qel_sample_files DIR: writes one sample result file per program type into
// DIR (lantor.qel, tirpan.qel, dorven.qel), for trying the runner by hand.
#include <exception>
#include <filesystem>
#include <iostream>

#include "program_files.hpp"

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
        const struct {
            ProgramKind kind;
            const char* file;
        } samples[] = {{ProgramKind::Lantor, "lantor.qel"},
                       {ProgramKind::Tirpan, "tirpan.qel"},
                       {ProgramKind::Dorven, "dorven.qel"}};
        for (const auto& s : samples) {
            const fs::path path = dir / s.file;
            qel::testing::program_file(s.kind, qel::testing::sample_content(s.kind))
                .write(path.string());
            std::cout << path.string() << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "qel_sample_files: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
