// qel_forged_big_file PATH BYTES: writes a QEL file holding one REAL array of
// BYTES / 4 elements cheaply, for the viewer's and the benchmarks' big
// arrays: the file is sparse, its elements 0.0 but for a wave of short runs
// (every 1/256 of the array a run of 1024 values of one period of a sine),
// so that a plot of it is a curve and not a line, and writing it costs a few
// hundred kilobytes whatever its size.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string_view>
#include <vector>

#include "qel_writer.hpp"

namespace {

constexpr int kArray = 1;
constexpr int kRuns = 256;
constexpr std::int64_t kRun = 1024;  // elements
constexpr std::int64_t kRecordBytes = 512;

void write_runs(const std::string& path, std::int64_t first_byte, std::int64_t count) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<float> run(static_cast<std::size_t>(kRun));
    for (int r = 0; r < kRuns; ++r) {
        const std::int64_t at = count / kRuns * r;
        const double amplitude = 1.0 + std::sin(2 * std::numbers::pi * r / kRuns);
        for (std::int64_t i = 0; i < kRun; ++i)
            run[static_cast<std::size_t>(i)] = static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / kRun));
        file.seekp(first_byte + at * 4);
        file.write(reinterpret_cast<const char*>(run.data()),
                   static_cast<std::streamsize>(run.size() * sizeof(float)));
    }
    if (!file) throw std::runtime_error("cannot write the runs");
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t bytes = 0;
    const std::string_view size = argc == 3 ? argv[2] : "";
    if (argc != 3 ||
        std::from_chars(size.data(), size.data() + size.size(), bytes).ec != std::errc() ||
        bytes < kRuns * kRun * 4 || bytes / 4 > INT32_MAX) {
        std::cerr << "usage: qel_forged_big_file PATH BYTES (at least 1 MiB, below 8 GiB)\n";
        return 2;
    }
    try {
        const std::string path = argv[1];
        const std::int64_t count = bytes / 4;
        qel::testing::QelFileBuilder(4)
            .add_raw(kArray, 2, {0}, static_cast<int>(count), static_cast<int>(count))
            .write(path);
        const std::int64_t first_byte =
            (qel::testing::read_mfp_entry(path, kArray)[0] - 1) * kRecordBytes;
        const std::int64_t records = (count * 4 + kRecordBytes - 1) / kRecordBytes;
        std::filesystem::resize_file(
            path, static_cast<std::uintmax_t>(first_byte + records * kRecordBytes));
        write_runs(path, first_byte, count);
    } catch (const std::exception& e) {
        std::cerr << "qel_forged_big_file: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
