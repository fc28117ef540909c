// Many files and many small arrays through k7m::File, each beside a baseline
// measured in the same run: one pread of the same bytes, one pipe round trip
// between two processes (the floor of any request to a runner), and HDF5
// opening, reading and closing a file holding the same array.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <hdf5.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <k7m/file.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "qel_writer.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kManyArrays = 10'000;
constexpr int kElements = 16;  // doubles per small array
constexpr int kFiles = 40;

// Seconds since `start`.
double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

k7m::Options options(bool reuse) {
    k7m::Options o;
    o.runner = K7M_RUNNER;
    o.library = K7M_LIBRARY;
    o.reuse_runner = reuse;
    return o;
}

struct Files {
    fs::path dir = fs::temp_directory_path() / ("k7m_bench_many_" + std::to_string(::getpid()));
    fs::path many = dir / "many.qel";
    std::vector<fs::path> small;
    std::vector<fs::path> h5;

    Files() {
        fs::create_directories(dir);
        std::vector<double> values(kElements);
        std::iota(values.begin(), values.end(), 0.5);
        qel::testing::QelFileBuilder builder(kManyArrays);
        for (int n = 1; n <= kManyArrays; ++n) builder.add_doubles(n, values);
        builder.write(many.string());
        for (int i = 0; i < kFiles; ++i) {
            small.push_back(dir / ("small" + std::to_string(i) + ".qel"));
            qel::testing::QelFileBuilder(4).add_doubles(1, values).write(small.back().string());
            h5.push_back(dir / ("small" + std::to_string(i) + ".h5"));
            const hid_t file =
                H5Fcreate(h5.back().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
            const hsize_t dims[1] = {kElements};
            const hid_t space = H5Screate_simple(1, dims, nullptr);
            const hid_t set = H5Dcreate2(file, "A1", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT,
                                         H5P_DEFAULT, H5P_DEFAULT);
            H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
            H5Dclose(set);
            H5Sclose(space);
            H5Fclose(file);
        }
    }
    ~Files() { fs::remove_all(dir); }
};

Files& files() {
    static Files f;
    return f;
}

// A child that answers every byte with one byte.
struct EchoPeer {
    int to[2];
    int from[2];
    pid_t pid;
    EchoPeer() {
        if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) std::abort();
        pid = ::fork();
        if (pid == 0) {
            ::close(to[1]);  // else its read would never see the end
            ::close(from[0]);
            char c;
            while (::read(to[0], &c, 1) == 1)
                if (::write(from[1], &c, 1) != 1) break;
            ::_exit(0);
        }
        ::close(to[0]);
        ::close(from[1]);
    }
    void round_trip() {
        char c = 'x';
        if (::write(to[1], &c, 1) != 1 || ::read(from[0], &c, 1) != 1) std::abort();
    }
    ~EchoPeer() {
        ::close(to[1]);
        ::close(from[0]);
        ::waitpid(pid, nullptr, 0);
    }
};

// Per small array: f.array(n) each, f.arrays(all), f.directory(), and the two
// baselines, interleaved in every iteration so that the ratios share the load.
void BM_ManySmallArrays(benchmark::State& state) {
    EchoPeer peer;  // before any runner, whose pipes it would otherwise hold
    k7m::File f(files().many, options(true));
    std::vector<std::int32_t> numbers(kManyArrays);
    std::iota(numbers.begin(), numbers.end(), 1);
    const int fd = ::open(files().many.c_str(), O_RDONLY);
    std::vector<char> buffer(kElements * 8);
    double each = 0, all = 0, listing = 0, pread = 0, pipe = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        for (const auto n : numbers) benchmark::DoNotOptimize(f.array(n).bytes().data());
        each += seconds(t);
        t = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.arrays(numbers).size());
        all += seconds(t);
        t = std::chrono::steady_clock::now();
        k7m::File listed(files().many, options(true));
        benchmark::DoNotOptimize(listed.directory().size());
        listing += seconds(t);
        listed.close();
        t = std::chrono::steady_clock::now();
        for (int n = 0; n < kManyArrays; ++n)
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), 512L * (n + 8)));
        pread += seconds(t);
        t = std::chrono::steady_clock::now();
        for (int n = 0; n < kManyArrays; ++n) peer.round_trip();
        pipe += seconds(t);
    }
    ::close(fd);
    const double per = 1e6 / (static_cast<double>(state.iterations()) * kManyArrays);
    state.counters["array_each_us"] = each * per;
    state.counters["arrays_all_us"] = all * per;
    state.counters["directory_us"] = listing * per;
    state.counters["pread_us"] = pread * per;
    state.counters["pipe_us"] = pipe * per;
    state.counters["each_vs_pread_pipe"] = each / (pread + pipe);
    state.counters["all_vs_pread"] = all / pread;
    state.counters["directory_vs_pipe"] = listing / pipe;
}
BENCHMARK(BM_ManySmallArrays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same single pulls with the client, its runner and the echo peer bound
// to one processor, pulls and baselines alternating in rounds of 100. Across
// two processors every request pays for waking the other one, whatever that
// costs at the moment (the two-processor ratio above swings from 3x to 33x
// with it); on one, both sides of the ratio pay the same two switches.
void BM_OneSmallArrayOnOneProcessor(benchmark::State& state) {
    constexpr int kRound = 100;
    cpu_set_t before;
    ::sched_getaffinity(0, sizeof before, &before);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    ::sched_setaffinity(0, sizeof one, &one);  // inherited by the peer and the runner
    double each = 0, pread = 0, pipe = 0;
    {
        EchoPeer peer;
        k7m::File f(files().many, options(false));  // a runner started on this processor
        const int fd = ::open(files().many.c_str(), O_RDONLY);
        std::vector<char> buffer(kElements * 8);
        for (auto _ : state) {
            for (int first = 1; first <= kManyArrays; first += kRound) {
                auto t = std::chrono::steady_clock::now();
                for (int n = first; n < first + kRound; ++n)
                    benchmark::DoNotOptimize(f.array(n).bytes().data());
                each += seconds(t);
                t = std::chrono::steady_clock::now();
                for (int n = first; n < first + kRound; ++n)
                    benchmark::DoNotOptimize(
                        ::pread(fd, buffer.data(), buffer.size(), 512L * (n + 7)));
                pread += seconds(t);
                t = std::chrono::steady_clock::now();
                for (int n = 0; n < kRound; ++n) peer.round_trip();
                pipe += seconds(t);
            }
        }
        ::close(fd);
    }
    ::sched_setaffinity(0, sizeof before, &before);
    const double per = 1e6 / (static_cast<double>(state.iterations()) * kManyArrays);
    state.counters["array_each_us"] = each * per;
    state.counters["pread_us"] = pread * per;
    state.counters["pipe_us"] = pipe * per;
    state.counters["each_vs_pread_pipe"] = each / (pread + pipe);
}
BENCHMARK(BM_OneSmallArrayOnOneProcessor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

double read_max(const fs::path& path, bool reuse) {
    k7m::File f(path, options(reuse));
    const k7m::Array array = f.array(1);  // the values live as long as it
    const auto values = array.values<double>();
    return *std::max_element(values.begin(), values.end());
}

double h5_max(const fs::path& path) {
    std::vector<double> values(kElements);
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t set = H5Dopen2(file, "A1", H5P_DEFAULT);
    H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    H5Dclose(set);
    H5Fclose(file);
    return *std::max_element(values.begin(), values.end());
}

// Many files, open + one array's maximum + close: with runner reuse, without
// it, and HDF5 on the same values; files per second and their ratios.
void BM_ManyFiles(benchmark::State& state) {
    double reused = 0, fresh = 0, h5 = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        for (const auto& p : files().small) benchmark::DoNotOptimize(read_max(p, true));
        reused += seconds(t);
        t = std::chrono::steady_clock::now();
        for (const auto& p : files().small) benchmark::DoNotOptimize(read_max(p, false));
        fresh += seconds(t);
        t = std::chrono::steady_clock::now();
        for (const auto& p : files().h5) benchmark::DoNotOptimize(h5_max(p));
        h5 += seconds(t);
    }
    const double n = static_cast<double>(state.iterations()) * kFiles;
    state.counters["reused_files_per_s"] = n / reused;
    state.counters["fresh_files_per_s"] = n / fresh;
    state.counters["hdf5_files_per_s"] = n / h5;
    state.counters["reused_vs_hdf5_rate"] = h5 / reused;
    state.counters["fresh_vs_hdf5_rate"] = h5 / fresh;
}
BENCHMARK(BM_ManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
