// Reading one 256 MiB DOUBLE PRECISION array with QELGDP, against a single
// pread of the same bytes into the same buffer, and from a big-endian copy.
// Both files are read once before timing, so all three read the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel_writer.hpp"
#include "qellib_internal.hpp"

namespace {

namespace ql = qel::qellib;

constexpr int kCount = 32 * 1024 * 1024;  // 256 MiB of doubles
constexpr int kArray = 1;
// Both files stay open together, so each needs a unit number of its own; a benchmark picks its
// file by this number.
constexpr int kLittleUnit = 31;
constexpr int kBigUnit = 32;

// Builds the little-endian file, turns a copy of it into the big-endian one, and leaves both open
// for all benchmarks. They share one buffer, so each read overwrites what the last benchmark left
// there.
struct Files {
    std::filesystem::path dir;
    std::string little;
    std::string big;
    std::int64_t data_offset = 0;  // byte offset of the array in both files
    std::vector<double> buffer = std::vector<double>(kCount);

    Files() {
        const char* where = std::getenv("QEL_BENCH_DIR");
        dir = where ? std::filesystem::path(where) : std::filesystem::temp_directory_path();
        // The process id keeps the directories of simultaneous runs apart.
        dir /= "qellib_bench_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        little = (dir / "little.qel").string();
        big = (dir / "big.qel").string();
        write_little();
        std::filesystem::copy_file(little, big);
        qel::testing::convert_to_big_endian(big, 12);
        ql::QELINI(6);
        open(kLittleUnit, little);
        open(kBigUnit, big);
        int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        // Only the address is used afterwards; the other outputs just fill the argument list.
        ql::QELIFP(kLittleUnit, kArray, address, type, allocated, stored, ierr);
        // Addresses count 512-byte records from 1, so address 8 would give 7 * 512 = byte 3584.
        // The cast comes first so that the product is formed in 64 bits.
        data_offset = (static_cast<std::int64_t>(address) - 1) * 512;
    }

    // The units are closed before their files are deleted.
    ~Files() {
        int ierr = 0;
        ql::QELCLS(kLittleUnit, ierr);
        ql::QELCLS(kBigUnit, ierr);
        std::filesystem::remove_all(dir);
    }

    // Written through the library's own path, straight from the big buffer.
    void write_little() {
        // Halves of whole numbers are exact in a double, so element 3 is exactly 1.5, the value
        // read() looks for.
        for (int i = 0; i < kCount; ++i) buffer[static_cast<std::size_t>(i)] = 0.5 * i;
        std::string name = little;
        int ierr = 0;
        ql::QELNEW(kLittleUnit, name, "NEW", 1, ierr);
        ql::QLFNFP(kLittleUnit, kArray, ql::kDouble, kCount, ql::kWrite, ierr);
        // The address to write to comes from the library's state as QLFNFP left it, so it is taken
        // before any other library call.
        int address = ql::state().current.address;
        // The length is twice the number of doubles, 67,108,864, which matches the buffer's
        // 268,435,456 bytes counted in units of four.
        ql::FFILE(kLittleUnit, ql::kWrite, address, std::as_writable_bytes(std::span(buffer)),
                  2 * static_cast<std::int64_t>(kCount), ierr);
        ql::QLHIST(ql::kWrite);
        ql::QELCLS(kLittleUnit, ierr);
        if (ierr != 0) throw std::runtime_error("cannot write the benchmark file");
    }

    void open(int unit, const std::string& path) {
        std::string name = path;
        int ierr = 0;
        ql::QELOLD(unit, name, ierr);
        if (ierr != 0) throw std::runtime_error("cannot open " + path);
        read(unit);  // into the page cache
    }

    // Checking one element against 0.5 * 3 also covers the byte order: big-endian bytes left
    // unswapped would not compare equal to 1.5.
    void read(int unit) {
        int ierr = 0;
        ql::QELGDP(buffer, kCount, kArray, unit, ierr);
        if (ierr != 0 || buffer[3] != 1.5) throw std::runtime_error("read failed");
    }
};

// The fixture is built on the first call and destroyed at program exit. Benchmarks call this
// before their loop, which keeps writing and opening the files out of the measured time.
Files& files() {
    static Files f;
    return f;
}

void BM_PreadBaseline(benchmark::State& state) {
    Files& f = files();
    const int fd = ::open(f.little.c_str(), O_RDONLY);
    const std::size_t bytes = f.buffer.size() * sizeof(double);
    for (auto _ : state) {
        const ssize_t got = ::pread(fd, f.buffer.data(), bytes, f.data_offset);
        // pread may return fewer bytes than asked for; such an iteration would look too fast, so
        // it is reported as an error.
        if (got != static_cast<ssize_t>(bytes)) state.SkipWithError("short pread");
        benchmark::DoNotOptimize(f.buffer.data());
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

void BM_QELGDP_LittleEndian(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        f.read(kLittleUnit);
        benchmark::DoNotOptimize(f.buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCount * 8);
}

void BM_QELGDP_BigEndian(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        f.read(kBigUnit);
        benchmark::DoNotOptimize(f.buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCount * 8);
}

// Swaps in place, so every second iteration restores the previous byte order. The values don't
// matter here, and the next benchmark to read a file refills the buffer.
void BM_SwapOnly(benchmark::State& state) {
    Files& f = files();
    const auto bytes = std::as_writable_bytes(std::span(f.buffer));
    for (auto _ : state) {
        ql::swap_elements(bytes, kCount, 8);
        benchmark::DoNotOptimize(f.buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCount * 8);
}

// The three reads interleaved in every iteration, so that the ratios compare
// runs made under the same machine load; wall and thread CPU time both.
struct Clocks {
    double wall = 0;
    double cpu = 0;
};

Clocks now() {
    // This clock counts only the calling thread, including its time in the kernel, and leaves out
    // waiting.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration<double>(wall).count(),
            static_cast<double>(cpu.tv_sec) + cpu.tv_nsec * 1e-9};
}

// Adds the time of one call of work to a running total, so the totals cover all iterations.
template <class F>
void add_time(Clocks& total, F&& work) {
    const Clocks start = now();
    work();
    const Clocks end = now();
    total.wall += end.wall - start.wall;
    total.cpu += end.cpu - start.cpu;
}

void BM_Ratios(benchmark::State& state) {
    Files& f = files();
    const int fd = ::open(f.little.c_str(), O_RDONLY);
    const std::size_t bytes = f.buffer.size() * sizeof(double);
    Clocks pread_time, little_time, big_time;
    for (auto _ : state) {
        add_time(pread_time, [&] {
            benchmark::DoNotOptimize(::pread(fd, f.buffer.data(), bytes, f.data_offset));
        });
        add_time(little_time, [&] { f.read(kLittleUnit); });
        add_time(big_time, [&] { f.read(kBigUnit); });
    }
    ::close(fd);
    // Both totals cover the same iterations, so their number cancels out: 1.2 means that QELGDP
    // took 20% longer than the bare pread.
    state.counters["little/pread_wall"] = little_time.wall / pread_time.wall;
    state.counters["little/pread_cpu"] = little_time.cpu / pread_time.cpu;
    state.counters["big/little_wall"] = big_time.wall / little_time.wall;
    state.counters["big/little_cpu"] = big_time.cpu / little_time.cpu;
}

BENCHMARK(BM_PreadBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QELGDP_LittleEndian)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QELGDP_BigEndian)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SwapOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One iteration makes three full reads, hence three times the minimum time of the others.
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace

BENCHMARK_MAIN();
