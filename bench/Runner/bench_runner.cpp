// The runner measured through its protocol, each against a baseline run in the
// same program: a 256 MiB pull against creating a segment and preading the
// same bytes into it, and a 1,000-name list against a bare hand-shake.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/interprocess/managed_shared_memory.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <fstream>
#include <stdexcept>

#include "acknowledger.hpp"
#include "program_files.hpp"
#include "protocol.hpp"
#include "qel_writer.hpp"
#include "runner_process.hpp"
#include "runner_test_support.hpp"
#include "session.hpp"

namespace {

namespace bip = boost::interprocess;
using k7m::client::Session;
using k7m::testing::ScratchDir;

constexpr std::int32_t kBigCount = 32 * 1024 * 1024;  // doubles: 256 MiB
// The count is widened to 64 bits before the multiplication, so the product is not bound by the
// int32 range: 33,554,432 * 8 = 268,435,456 bytes.
constexpr std::uint64_t kBigBytes = std::uint64_t{kBigCount} * 8;
constexpr double kMiB = 1024.0 * 1024.0;

// Created on the first call and kept until the program ends, so files written into it stay
// available to every later benchmark.
const ScratchDir& scratch() {
    static const ScratchDir dir;
    return dir;
}

struct BigFile {
    std::string path;
    off_t data_offset = 0;  // byte offset of the array's first record
};

// The file is written once, on the first call. Both 256 MiB benchmarks call this before their
// loops, so building the file is never timed.
const BigFile& big_file() {
    static const BigFile file = [] {
        BigFile f{(scratch().path() / "big.qel").string()};
        std::vector<double> values(kBigCount);
        for (std::int32_t i = 0; i < kBigCount; ++i) values[i] = 0.5 * i;
        qel::testing::QelFileBuilder(4).add_doubles(1, values).write(f.path);
        // The entry's first number is a 1-based address in 512-byte records: address 3 gives (3 -
        // 1) * 512 = byte 1024.
        f.data_offset = static_cast<off_t>(qel::testing::read_mfp_entry(f.path, 1)[0] - 1) * 512;
        return f;
    }();
    return file;
}

// Peak resident memory of a process, from the kernel's accounting.
double peak_rss_mib(pid_t pid) {
    // Takes the first word of each line as the key and skips the rest. A line "VmHWM: 270336 kB"
    // gives 270336 / 1024 = 264. The result is -1 if the file cannot be opened, as for a process
    // that is gone, or has no such line.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    for (double kib; status >> key;) {
        if (key == "VmHWM:" && status >> kib) return kib / 1024.0;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

void BM_PullArrayN_256MiB(benchmark::State& state) {
    const auto& file = big_file();
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(file.path);
    for (auto _ : state) {
        const auto reply =
            session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, 1));
        // Checking the reply and removing the segment's name are untimed. Without the removal,
        // each iteration would leave another 256 MiB segment behind.
        state.PauseTiming();
        if (!reply || reply->count != kBigCount)
            state.SkipWithError("the pull did not deliver the array");
        // SkipWithError does not leave the function, so an empty reply still gets here and must be
        // tested again.
        if (reply) bip::shared_memory_object::remove(reply->segment.c_str());
        state.ResumeTiming();
    }
    // Read while the session is still open, since the runner's /proc entry is needed.
    state.counters["runner_peak_rss_MiB"] = peak_rss_mib(session.process().pid());
    // Array size plus 64 MiB, here 256 + 64 = 320. It is reported beside the peak, not enforced.
    state.counters["limit_MiB"] = static_cast<double>(kBigBytes) / kMiB + 64;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

void BM_SegmentPread_256MiB(benchmark::State& state) {
    const auto& file = big_file();
    const int fd = ::open(file.path.c_str(), O_RDONLY);
    const std::string name = "K7M_bench_baseline_" + std::to_string(::getpid());
    for (auto _ : state) {
        // create_only throws if the name exists, hence the process id in the name and the removal
        // in every iteration. The extra 1024 bytes leave room for the segment's own bookkeeping.
        bip::managed_shared_memory segment(bip::create_only, name.c_str(), kBigBytes + 1024);
        auto* block = static_cast<char*>(segment.allocate(kBigBytes));
        // One pread may deliver fewer bytes than asked, so the loop continues from what has
        // arrived. Zero (end of file) or an error ends it, and the name is still removed below.
        for (std::uint64_t done = 0; done < kBigBytes;) {
            const ssize_t n = ::pread(fd, block + done, kBigBytes - done,
                                      file.data_offset + static_cast<off_t>(done));
            if (n <= 0) {
                state.SkipWithError("pread failed");
                break;
            }
            done += static_cast<std::uint64_t>(n);
        }
        benchmark::DoNotOptimize(block);
        state.PauseTiming();
        bip::shared_memory_object::remove(name.c_str());
        state.ResumeTiming();
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

constexpr int kNames = 1000;

std::string names_file() {
    static const std::string path = [] {
        using namespace qel::testing;
        auto builder = tirpan_file(sample_content(ProgramKind::Tirpan));
        int named = 0;
        // Only non-empty names count towards the 1000. With 30 present, N0 to N969 would be added;
        // with 1000 or more, none.
        for (const auto& n : builder.table_names()) named += n.empty() ? 0 : 1;
        for (int i = 0; named < kNames; ++i, ++named) builder.add_name("N" + std::to_string(i));
        auto p = (scratch().path() / "names.qel").string();
        builder.write(p);
        return p;
    }();
    return path;
}

// Seconds per list batch, from the iterations and the batches each one sends.
benchmark::Counter per_batch(const benchmark::State& state, int batches) {
    // The rate flag divides by the elapsed time and the invert flag turns that over: 50 iterations
    // of 10 batches in 0.1 s give 0.1 / 500 = 0.0002 s.
    return benchmark::Counter(static_cast<double>(state.iterations()) * batches,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GetArrnams1000(benchmark::State& state) {
    Session session(K7M_RUNNER, K7M_LIBRARY);
    session.initialize(names_file());
    std::size_t names = 0;
    for (auto _ : state) names = session.list(k7m::protocol::kGetArrnams).size();
    if (names < kNames)
        state.SkipWithError(("the file holds only " + std::to_string(names) + " names").c_str());
    // Rounds up to batches of 100 names: 1000 names make 10, 1001 make 11.
    const int batches = static_cast<int>((names + 99) / 100);
    state.counters["names"] = static_cast<double>(names);
    state.counters["per_batch"] = per_batch(state, batches);
}

void BM_AcknowledgementPingPong(benchmark::State& state) {
    k7m::client::RunnerProcess peer(K7M_PINGPONG_PEER, {});
    // The peer's first line is what the acknowledger is built from, so it must be read before the
    // loop starts reading the lines to acknowledge.
    const auto base = peer.read_line(std::chrono::seconds(5));
    if (!base) throw std::runtime_error("the ping-pong peer did not start");
    k7m::client::Acknowledger acknowledger(*base);
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.read_line(std::chrono::seconds(5)));
        acknowledger.acknowledge(peer, std::chrono::seconds(5));
    }
    state.counters["per_batch"] = per_batch(state, 1);
}

// Wall-clock time is used because much of the work happens in another process, whose processor
// time would not be counted here.
BENCHMARK(BM_PullArrayN_256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SegmentPread_256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GetArrnams1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AcknowledgementPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
