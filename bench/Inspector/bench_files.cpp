// bench_inspector_files: the result files of the qel benchmarks, and their
// record layout.
//
//   bench_inspector_files big PATH MIB           one DOUBLE PRECISION array of MIB MiB (QEL number
//   1) bench_inspector_files many PATH NAMES STEPS  the sample TIRPAN file plus NAMES result
//                                                arrays over STEPS load steps (16 reals each)
//   bench_inspector_files layout PATH            the file's directory as JSON: MFPADR, MFPMAX
//                                                and [address, type, allocated] per array
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "program_files.hpp"
#include "qel_writer.hpp"
#include "result_file_builder.hpp"

namespace {

using namespace qel::testing;

void write_big(const std::string& path, std::size_t mebibytes) {
    std::vector<double> values(mebibytes * 1024 * 1024 / sizeof(double));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
    QelFileBuilder(1).add_doubles(1, values).write(path);
}

void write_many(const std::string& path, int names, int steps) {
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    content.load_steps = steps;
    ResultFileBuilder builder = tirpan_file(content);
    const Floats values(16, 0.5F);
    for (int n = 0; n < names; ++n) {
        const std::string name = "R" + std::to_string(100000 + n).substr(1);
        for (int step = 1; step <= steps; ++step)
            builder.add_array(name, "POST", "SP", step, values);
    }
    builder.write(path);
}

// A decimal field of the header (1-based characters, blanks ignored).
int header_number(const std::string& header, int first, int width) {
    std::string digits;
    for (const char c :
         header.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width)))
        if (c != ' ') digits += c;
    return digits.empty() ? 0 : std::stoi(digits);
}

// The directory is read as it lies in the file: the benchmark's files are
// written on this machine, so its entries are in the machine's byte order.
void print_layout(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string header(1024, ' ');
    file.read(header.data(), 1024);
    const int mfpadr = header_number(header, 117, 8);
    const int mfpmax = header_number(header, 125, 8);
    std::vector<std::int32_t> entries(static_cast<std::size_t>(mfpmax) * 4);
    file.seekg(static_cast<std::streamoff>(mfpadr - 1) * 512);
    file.read(reinterpret_cast<char*>(entries.data()),
              static_cast<std::streamsize>(entries.size() * sizeof(std::int32_t)));
    if (!file) throw std::runtime_error("cannot read the directory of " + path);
    std::cout << "{\"mfpadr\": " << mfpadr << ", \"mfpmax\": " << mfpmax << ", \"arrays\": {";
    const char* separator = "";
    for (int n = 1; n <= mfpmax; ++n) {
        const std::int32_t* entry = &entries[static_cast<std::size_t>(n - 1) * 4];
        if (entry[0] == 0) continue;
        std::cout << separator << "\"" << n << "\": [" << entry[0] << ", " << entry[1] << ", "
                  << entry[2] << "]";
        separator = ", ";
    }
    std::cout << "}}\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "big") {
            write_big(args[1], std::stoul(args[2]));
        } else if (args.size() == 4 && args[0] == "many") {
            write_many(args[1], std::stoi(args[2]), std::stoi(args[3]));
        } else if (args.size() == 2 && args[0] == "layout") {
            print_layout(args[1]);
        } else {
            std::cerr << "usage: bench_inspector_files big PATH MIB | many PATH NAMES STEPS | "
                         "layout PATH\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_inspector_files: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
