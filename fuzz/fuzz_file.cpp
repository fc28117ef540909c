// An arbitrary file through the in-process k7m::File, as a caller meets it: a
// hostile file now reaches the caller's own process, through the direct
// reader (header, directory, arrays straight from the file) and through the
// result library (loaded into the process, called on its thread). Every
// query is asked, and the arrays of a bounded number of QEL numbers spread
// over the directory are read one by one and together. Failures must be
// exceptions of the library's family; anything else is a finding.
//
// The input is written to a file of this process's own (the result library,
// a separate copy of the file library, cannot see this program's files in
// memory).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <k7m/file.hpp>
#include <string>
#include <vector>

#include "loaded_library.hpp"

namespace {

constexpr std::size_t kMaxReadNumbers = 24;        // arrays read one by one at most
constexpr std::uint64_t kMaxReadBytes = 16 << 20;  // bytes per read array, and together
constexpr std::size_t kMaxLookedUpNames = 6;       // names whose steps are read
constexpr std::int32_t kOutside[] = {-1, 0, INT32_MAX};

const std::string& input_path() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("qel_fuzz_file_" + std::to_string(::getpid()) + ".qel"))
                                        .string();
    return path;
}

void write_input(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();  // a stale file would test nothing
}

// Up to `most` of `entries`, evenly spread, both ends included.
std::vector<k7m::DirectoryEntry> spread(const std::vector<k7m::DirectoryEntry>& entries,
                                        std::size_t most) {
    if (entries.size() <= most) return entries;
    std::vector<k7m::DirectoryEntry> picked;
    for (std::size_t k = 0; k < most; ++k)
        picked.push_back(entries[(entries.size() - 1) * k / (most - 1)]);
    return picked;
}

template <class Call>
void tolerated(Call&& call) {
    try {
        call();
    } catch (const k7m::Error&) {
        // The library's family: a refused file, array or name.
    }
}

void ask_everything(k7m::File& f, const k7m::Options& options) {
    // A few names one at a time first, as a look-up by name asks, with
    // another File's question in between, after which the library opens the
    // file anew for this one.
    tolerated([&] {
        const auto names = f.array_names();
        for (std::size_t i = 0; i < names.size() && i < kMaxLookedUpNames; ++i) {
            tolerated([&] { (void)f.qel_numbers(names[i]); });
            if (i == 0) tolerated([&] { (void)k7m::File(input_path(), options).program(); });
        }
    });
    tolerated([&] { (void)f.program(); });
    tolerated([&] { (void)f.time_stamp(); });
    tolerated([&] { (void)f.highest_qel_number(); });
    tolerated([&] { (void)f.header(); });
    tolerated([&] { (void)f.geometry_names(); });
    tolerated([&] { (void)f.result_names(); });
    tolerated([&] {
        const auto all = f.all_qel_numbers();
        for (std::size_t i = 0; i < all.size() && i < kMaxLookedUpNames; ++i) {
            const auto& named = all[i];
            (void)f.qel_numbers(named.name);
            if (!named.qel_numbers.empty())
                tolerated([&] { (void)f.array(named.name, named.qel_numbers.size() - 1); });
            tolerated([&] { (void)f.array(named.name, named.qel_numbers.size()); });
        }
    });
    tolerated([&] { (void)f.qel_numbers("NOSUCH"); });
    const auto directory = f.directory();
    std::vector<std::int32_t> together;
    std::uint64_t total = 0;
    for (const auto& e : spread(directory, kMaxReadNumbers)) {
        (void)f.info(e.qel_number);
        if (e.info.bytes() > kMaxReadBytes) continue;
        tolerated([&] { (void)f.array(e.qel_number); });
        if (total + e.info.bytes() <= kMaxReadBytes) {
            together.push_back(e.qel_number);
            total += e.info.bytes();
        }
    }
    tolerated([&] { (void)f.arrays(together); });
    for (const std::int32_t n : kOutside) {
        (void)f.info(n);
        tolerated([&] { (void)f.array(n); });
    }
    (void)f.library_lines();
}

}  // namespace

// The library is loaded before the first input, so that the fuzzer counts
// its edges from the start (it learns of a module's counters when it loads).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    k7m::detail::LoadedLibrary::at(QEL_FUZZ_LIBRARY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_input(data, size);
    k7m::Options options;
    options.transport = k7m::Transport::in_process;
    options.library = QEL_FUZZ_LIBRARY;
    std::unique_ptr<k7m::File> f;
    tolerated([&] { f = std::make_unique<k7m::File>(input_path(), options); });
    if (f) ask_everything(*f, options);
    return 0;
}
