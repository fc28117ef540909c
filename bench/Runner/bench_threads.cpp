// Eight threads, each reading a file of its own in-process, against one
// thread doing the same work on the same eight files, side by side in every
// iteration: open, every array by the directory (no question for the result
// library) and close; and open, every name's QEL numbers (the result
// library's recall) and their arrays, and close; and, as the baseline of
// what the machine gives, the same arrays' bytes by plain system calls. The
// files are copies of the TIRPAN sample.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <k7m/file.hpp>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr int kRepeats = 200;  // of each file's work, per side and iteration

struct Copies {
    fs::path dir = fs::temp_directory_path() / ("k7m_bench_threads_" + std::to_string(::getpid()));
    std::vector<fs::path> files;

    Copies() {
        fs::create_directories(dir);
        const std::string write =
            std::string(K7M_SAMPLE_FILES) + " " + dir.string() + " > /dev/null";
        if (std::system(write.c_str()) != 0) std::abort();
        for (int i = 0; i < kThreads; ++i) {
            files.push_back(dir / ("run" + std::to_string(i) + ".qel"));
            fs::copy_file(dir / "tirpan.qel", files.back(), fs::copy_options::overwrite_existing);
        }
    }
    ~Copies() { fs::remove_all(dir); }
};

Copies& copies() {
    static Copies c;
    return c;
}

k7m::Options in_process() {
    k7m::Options o;
    o.library = K7M_LIBRARY;
    return o;
}

void by_directory(const fs::path& path) {
    k7m::File f(path, in_process());
    for (const auto& e : f.directory())
        if (k7m::is_delivered(e.info.type))
            benchmark::DoNotOptimize(f.array(e.qel_number).bytes().data());
    f.close();
}

void by_name(const fs::path& path) {
    k7m::File f(path, in_process());
    for (const auto& named : f.all_qel_numbers())
        for (const auto n : named.qel_numbers) {
            const auto info = f.info(n);
            if (info && k7m::is_delivered(info->type))
                benchmark::DoNotOptimize(f.array(n).bytes().data());
        }
    f.close();
}

// The baseline: the same files' arrays by plain system calls, open, one
// pread per array of the bytes the directory names, close; no library.
struct Ranges {
    std::vector<k7m::DataRange> ranges;
    Ranges() {
        k7m::File f(copies().files[0], in_process());
        for (const auto& e : f.directory())
            if (k7m::is_delivered(e.info.type)) ranges.push_back(f.data_range(e.qel_number));
    }
};

void plain_reads(const fs::path& path) {
    static const Ranges every;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    std::vector<std::byte> buffer;
    for (const auto& r : every.ranges) {
        buffer.resize(r.length);
        if (::pread(fd, buffer.data(), r.length, static_cast<off_t>(r.offset)) !=
            static_cast<ssize_t>(r.length))
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
}

// The process's processor time so far (every thread's), in seconds.
double processor_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Spent {
    double wall = 0, processor = 0;
};

// Wall and processor time from `start_work` until `wait` returns.
Spent timed(const std::function<void()>& start_work, const std::function<void()>& wait) {
    const auto start = std::chrono::steady_clock::now();
    const double start_processor = processor_seconds();
    start_work();
    wait();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processor_seconds() - start_processor};
}

// What `work` on every file kRepeats times costs: on one thread, or on a
// thread per file. The clocks run only while the work does: the eight
// threads are made, and each has read its file once (its stack, its
// allocator arena and the library's states warm, as one thread's are),
// before they start together.
Spent side(const std::function<void(const fs::path&)>& work, bool threaded) {
    const auto repeat = [&](const fs::path& path) {
        for (int r = 0; r < kRepeats; ++r) work(path);
    };
    if (!threaded) {
        return timed([] {},
                     [&] {
                         for (const auto& path : copies().files) repeat(path);
                     });
    }
    std::latch ready(kThreads), go(1), done(kThreads);
    std::vector<std::jthread> threads;
    for (const auto& path : copies().files)
        threads.emplace_back([&, path] {
            work(path);
            ready.count_down();
            go.wait();
            repeat(path);
            done.count_down();
        });
    ready.wait();
    return timed([&] { go.count_down(); }, [&] { done.wait(); });
}

void report(benchmark::State& state, const std::function<void(const fs::path&)>& work) {
    copies();
    work(copies().files[0]);  // the default library found, the page cache warm
    Spent one, eight;
    for (auto _ : state) {
        const Spent a = side(work, false);
        const Spent b = side(work, true);
        one = {one.wall + a.wall, one.processor + a.processor};
        eight = {eight.wall + b.wall, eight.processor + b.processor};
    }
    const double per = 1e3 / static_cast<double>(state.iterations());
    state.counters["one_thread_ms"] = one.wall * per;
    state.counters["eight_threads_ms"] = eight.wall * per;
    state.counters["speed_up"] = one.wall / eight.wall;
    // Processor time of all eight against one: above 1, the threads' work
    // itself grew (contention), not only their waiting.
    state.counters["processor_ratio"] = eight.processor / one.processor;
    // Processors the eight threads had on average: below 8, they waited (for
    // a lock, or for processors other programs had).
    state.counters["processors_busy"] = eight.processor / eight.wall;
}

void BM_EightFilesByPlainReads(benchmark::State& state) {
    report(state, plain_reads);
}
BENCHMARK(BM_EightFilesByPlainReads)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EightFilesByDirectory(benchmark::State& state) {
    report(state, by_directory);
}
BENCHMARK(BM_EightFilesByDirectory)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EightFilesByName(benchmark::State& state) {
    report(state, by_name);
}
BENCHMARK(BM_EightFilesByName)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
