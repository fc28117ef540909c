// Benchmarks of the result library's opening sequence and of program_finalize
// against a plain memset of a block the size of the work array.
//
//   bench_core                       the benchmarks
//   bench_core --write-file PATH     writes the TIRPAN-typed file of about 300 arrays
//   bench_core --open-once PATH      runs the opening sequence once and prints
//                                    the arrays read and the resident memory
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "library_state.hpp"
#include "program_files.hpp"
#include "qelutility_mod.h"
#include "tev.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void write_bench_file(const std::string& path) {
    qel::testing::ProgramFileContent content =
        qel::testing::sample_content(qel::testing::ProgramKind::Tirpan);
    content.load_steps = 1;
    content.data_names = 270;
    qel::testing::tirpan_file(content).write(path);
}

std::string bench_file() {
    static const std::string path = [] {
        std::string p =
            (std::filesystem::temp_directory_path() / "qel_bench_core_tirpan.qel").string();
        write_bench_file(p);
        return p;
    }();
    return path;
}

void open_sequence(const std::string& path) {
    qelutility_init(path.c_str());
    qellist_init();
    progfind_init();
    progfind_main();
    program_init();
    femtool_init();
}

void close_sequence() {
    femtool_finalize();
    program_finalize();
    qelutility_finalize();
}

// A /proc/self/status field in KiB.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    }
    return -1;
}

void BM_OpeningSequence(benchmark::State& state) {
    const std::string path = bench_file();
    for (auto _ : state) {
        open_sequence(path);
        state.PauseTiming();
        close_sequence();
        state.ResumeTiming();
    }
    state.counters["maxarrs"] = get_maxarrs();
}
BENCHMARK(BM_OpeningSequence)->Unit(benchmark::kMicrosecond);

// program_finalize after a full opening, timed by hand, beside a memset of a
// block as large as the work array in the same iteration.
void BM_FinalizeVersusMemset(benchmark::State& state) {
    const std::string path = bench_file();
    const std::size_t bytes = static_cast<std::size_t>(qel::core::kWorkArrayWords) * 4;
    const std::unique_ptr<char[]> block(new char[bytes]);
    std::memset(block.get(), 1, bytes);  // first touch outside the timing
    double finalize_s = 0, memset_s = 0;
    for (auto _ : state) {
        open_sequence(path);
        femtool_finalize();
        const auto t0 = Clock::now();
        program_finalize();
        const auto t1 = Clock::now();
        qelutility_finalize();
        std::memset(block.get(), 0, bytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double f = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(f);
        finalize_s += f;
        memset_s += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["finalize_us"] =
        benchmark::Counter(finalize_s * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["memset_us"] =
        benchmark::Counter(memset_s * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["finalize_pct_of_memset"] = 100.0 * finalize_s / memset_s;
}
BENCHMARK(BM_FinalizeVersusMemset)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

// Arrays the recall gave storage to, i.e. read from the file.
int recalled_arrays() {
    qel::core::Qelutility& q = qel::core::qelutility();
    int count = 0;
    for (std::int32_t k = 11; k <= get_narrnames() - 3; ++k) {
        const qel::tev::NameField name = qel::tev::DMSNAM(q.view(), k, 0);
        if (name.length > 0 && qel::tev::DMSINF(q.view(), name.text(), 3, name.length) > 0) ++count;
    }
    return count;
}

// MFPMAX from the header text (characters 125-132).
int directory_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string header(140, ' ');
    in.read(header.data(), 140);
    return std::stoi(header.substr(124, 8));
}

int open_once(const std::string& path) {
    const long before = status_kib("VmRSS:");
    open_sequence(path);
    std::printf("program %d, status %d, highest array number %d, array names %d\n", progfind_main(),
                qel::core::qelutility().context.status, get_maxarrs(), get_narrnames());
    // Records 101 and 103 twice (detection, directory copy), 101-103 once
    // more for the data manager, and every recalled array; three opens, each
    // reading the header and at most every directory page once.
    const int arrays = 7 + recalled_arrays();
    const int opens = 3;
    const int pages = (directory_size(path) + 63) / 64;
    std::printf("arrays read %d, opens %d, directory pages %d: bound %d read calls\n", arrays,
                opens, pages, arrays + opens * (1 + pages));
    std::printf("VmRSS before %ld KiB, after %ld KiB, VmHWM %ld KiB\n", before,
                status_kib("VmRSS:"), status_kib("VmHWM:"));
    close_sequence();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-file") == 0) {
        write_bench_file(argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) return open_once(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::temp_directory_path() / "qel_bench_core_tirpan.qel",
                            ignored);
    return 0;
}
