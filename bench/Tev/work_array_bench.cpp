// Memory and clearing cost of the full-size work array: opening the data
// manager and booking 10 MB of arrays must commit little memory, and clearing
// the block must cost a small fraction of writing zeros over it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixed_text.hpp"
#include "tev.hpp"

namespace qel::tev {
namespace {

constexpr std::int32_t kWords = 120'000'000;
constexpr std::int32_t kArrays = 2000;      // names in the booking list
constexpr std::int32_t kBookedArrays = 40;  // 40 arrays of 62,500 words: 10 MB
constexpr std::int32_t kWordsPerArray = 62'500;
constexpr double kMiB = 1024.0 * 1024.0;

// Resident set size of the process in bytes.
double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::string booking_list() {
    std::string list(static_cast<std::size_t>(kArrays) * 8, ' ');
    for (std::int32_t k = 11; k <= kArrays; ++k) {
        text::put(std::span(list).subspan(static_cast<std::size_t>(k - 1) * 8, 8),
                  "A" + std::to_string(k));
    }
    return list;
}

// Opens the data manager in the block, books 10 MB of arrays and fills them as
// a recall would.
void open_and_book(WorkArray iwa) {
    std::int32_t status = 0;
    DMSOPN(iwa, kWords, -(kArrays + 3), 0, status);
    ARINIT(iwa, booking_list(), 8, kArrays, 0, status);
    for (std::int32_t k = 11; k < 11 + kBookedArrays; ++k) {
        std::int32_t pointer = 0;
        ARBOOK(iwa, "A" + std::to_string(k), pointer, kWordsPerArray / 2, "STRU", "DP", 0, status);
        for (double& x : iwa.doubles(pointer, kWordsPerArray / 2)) x = 1.5;
    }
    if (status != 0) throw std::runtime_error("booking failed");
}

// Resident memory after opening and booking, above the process before the block.
void BM_ResidentAfterOpenAndBooking(benchmark::State& state) {
    double delta = 0;
    for (auto _ : state) {
        const double before = resident_bytes();
        WorkBlock block(kWords);
        open_and_book(block.view());
        delta = resident_bytes() - before;
        benchmark::DoNotOptimize(block.view().words);
    }
    state.counters["resident_MiB"] = delta / kMiB;
}
BENCHMARK(BM_ResidentAfterOpenAndBooking)->Iterations(3)->Unit(benchmark::kMillisecond);

// The baseline: one memset of the whole 480 MB block, on committed pages.
void BM_MemsetWholeBlock(benchmark::State& state) {
    WorkBlock block(kWords);
    const WorkArray iwa = block.view();
    std::memset(iwa.words, 1, static_cast<std::size_t>(iwa.size) * 4);
    for (auto _ : state) {
        std::memset(iwa.words, 0, static_cast<std::size_t>(iwa.size) * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetWholeBlock)->Unit(benchmark::kMillisecond);

// Clearing the block after 10 MB were used: the pages are handed back.
void BM_ClearAfterBooking(benchmark::State& state) {
    WorkBlock block(kWords);
    double before_clear = 0;
    double after_clear = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open_and_book(block.view());
        before_clear = resident_bytes();
        state.ResumeTiming();
        block.clear();
        state.PauseTiming();
        after_clear = resident_bytes();
        state.ResumeTiming();
    }
    state.counters["resident_before_MiB"] = before_clear / kMiB;
    state.counters["resident_after_MiB"] = after_clear / kMiB;
}
BENCHMARK(BM_ClearAfterBooking)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both costs in the same run, alternating on one block: a warm memset of the
// whole block, then booking 10 MB and clearing. Medians of the iterations.
void BM_ClearToMemsetRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    WorkBlock block(kWords);
    const WorkArray iwa = block.view();
    const auto bytes = static_cast<std::size_t>(iwa.size) * 4;
    std::vector<double> memset_ms;
    std::vector<double> clear_ms;
    for (auto _ : state) {
        std::memset(iwa.words, 1, bytes);  // commit every page
        const auto t0 = Clock::now();
        std::memset(iwa.words, 0, bytes);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        block.clear();
        open_and_book(iwa);
        const auto t2 = Clock::now();
        block.clear();
        const auto t3 = Clock::now();
        memset_ms.push_back(Ms(t1 - t0).count());
        clear_ms.push_back(Ms(t3 - t2).count());
    }
    state.counters["memset_ms"] = median(memset_ms);
    state.counters["clear_ms"] = median(clear_ms);
    state.counters["clear_percent"] = 100.0 * median(clear_ms) / median(memset_ms);
    state.counters["resident_after_MiB"] = resident_bytes() / kMiB;
}
BENCHMARK(BM_ClearToMemsetRatio)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel::tev
