#include "fuzz_input_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "memory_file.hpp"

namespace qel::fuzz {

namespace {

std::string scratch_path() {
    const auto dir = std::filesystem::temp_directory_path();
    return (dir / ("qel_fuzz_input_" + std::to_string(::getpid()) + ".qel")).string();
}

const std::string& write_to_disk(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::string p = scratch_path();
        // The file goes when the process ends normally (a crash leaves it in /tmp).
        std::atexit([] { std::remove(scratch_path().c_str()); });
        return p;
    }();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write the fuzz input file %s\n", path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace

bool input_on_disk() {
    static const bool on_disk = [] {
        const char* how = std::getenv("QEL_FUZZ_INPUT");
        return how != nullptr && std::strcmp(how, "disk") == 0;
    }();
    return on_disk;
}

const std::string& write_input_file(const std::uint8_t* data, std::size_t size) {
    if (input_on_disk()) return write_to_disk(data, size);
    // A name no directory holds, so that nothing on disk can stand in for it.
    static const std::string name = "/nonexistent-qel-fuzz/input.qel";
    // Room for what the library writes back, well within libFuzzer's memory limit.
    constexpr std::size_t kMaxGrowth = std::size_t{64} << 20;
    platform::put_memory_file(name, std::as_bytes(std::span(data, size)), size + kMaxGrowth);
    return name;
}

}  // namespace qel::fuzz
