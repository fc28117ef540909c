// The library's whole opening sequence on an arbitrary file, then every query
// and pulls of array numbers spread over the file's range, in one process
// again and again: what one file leaves in the library's state after the
// closing sequence must not break the next one. An input whose last byte is
// odd runs the opening sequence twice, the second time over the open file, so
// that both ways of starting a file are exercised, and always the same way
// for the same input.
//
// Each input asks a bounded number of look-ups and pulls, spread over the
// file's names and numbers with both ends always included: every look-up
// decodes the whole directory and every pull opens the file, so asking all
// of them made an input cost hundreds of times what its first few do, for
// code paths the first few already take.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input_file.hpp"
#include "qelutility_mod.h"

namespace {

constexpr std::int32_t kMaxSlots = 100'000;       // text slots asked for at most
constexpr std::int32_t kMaxPulledNumbers = 24;    // array numbers pulled at most
constexpr std::int64_t kMaxPullBytes = 16 << 20;  // bytes per pulled array
constexpr std::int32_t kMaxLoadSteps = 4;         // load steps asked per name
constexpr std::int32_t kMaxLookedUpNames = 6;     // names of the file looked up
constexpr std::int32_t kUntouched = -777;         // in type and count before a description

// Up to `most` values from `first` to `last` (inclusive), evenly spread and
// always with both ends, in increasing order.
std::vector<std::int32_t> spread(std::int32_t first, std::int32_t last, std::int32_t most) {
    std::vector<std::int32_t> picked;
    const std::int64_t span = std::int64_t{last} - first;
    if (span < 0) return picked;
    if (span < most) {
        for (std::int64_t v = first; v <= last; ++v) picked.push_back(static_cast<std::int32_t>(v));
        return picked;
    }
    for (std::int32_t k = 0; k < most; ++k)
        picked.push_back(static_cast<std::int32_t>(first + span * k / (most - 1)));
    return picked;
}

// A buffer of exactly `count` slots of `width` bytes, so that a write past the
// last slot is caught; no call when the count is out of bounds.
template <typename Fill>
void fill_slots(std::int32_t count, std::size_t width, Fill fill) {
    if (count <= 0 || count > kMaxSlots) return;
    std::vector<char> buffer(static_cast<std::size_t>(count) * width, '\x7f');
    fill(buffer.data());
}

std::vector<std::string> array_names() {
    std::vector<std::string> names;
    const std::int32_t count = get_narrnames();
    if (count <= 0 || count > kMaxSlots) return names;
    std::vector<char> buffer(static_cast<std::size_t>(count) * 9);
    get_arrnams(buffer.data());
    for (std::int32_t i = 0; i < count; ++i) {
        const char* slot = buffer.data() + static_cast<std::size_t>(i) * 9;
        names.emplace_back(slot, std::find(slot, slot + 9, '\0'));
    }
    return names;
}

void look_up(const std::string& name, std::int32_t load_steps) {
    find_arrnam(name.c_str());
    find_arrnum(name.c_str());
    const std::int32_t last = std::clamp(load_steps, 0, kMaxLoadSteps) + 1;
    for (std::int32_t step = -1; step <= last; ++step) find_qelnum(&step, name.c_str());
}

void query_everything() {
    std::array<char, 33> stamp{};
    get_timestamp(stamp.data());
    std::array<char, 3 * 257> header{};
    get_header(header.data());
    const std::int32_t load_steps = std::min(get_nloadsteps(), get_maxloadprints());
    get_nloadprints();
    fill_slots(get_ngeoms(), 257, get_geomnames);
    fill_slots(get_nrestypes(), 41, get_resnames);
    fill_slots(get_ndynrestypes(), 81, get_dynresnames);
    const std::vector<std::string> names = array_names();
    for (const std::int32_t i :
         spread(0, static_cast<std::int32_t>(names.size()) - 1, kMaxLookedUpNames))
        look_up(names[static_cast<std::size_t>(i)], load_steps);
    // Names no file holds, one too long for the 9-byte lookup, and an empty one.
    for (const char* name : {"", "NOSUCH", "ABCDEFGHIJ", "mstru"}) look_up(name, load_steps);
    qellist_dump();
}

[[noreturn]] void broken(const char* property, std::int32_t number) {
    std::fprintf(stderr, "property broken for QEL number %d: %s\n", number, property);
    std::abort();
}

// The numbers pulled: -1 and 0 (never arrays), some from 1 to the highest,
// and the one above it.
std::vector<std::int32_t> pulled_numbers(std::int32_t maxarrs) {
    std::vector<std::int32_t> numbers{-1, 0};
    for (const std::int32_t n : spread(1, maxarrs, kMaxPulledNumbers)) numbers.push_back(n);
    if (maxarrs >= 0 && maxarrs < INT32_MAX) numbers.push_back(maxarrs + 1);
    return numbers;
}

// Each array read twice, each time into a buffer of exactly the reported size
// (so that a longer read is caught): both reads must give the same bytes. A
// number above the file's highest must be refused, leaving type and count.
void pull_arrays() {
    const std::int32_t maxarrs = get_maxarrs();
    for (std::int32_t number : pulled_numbers(maxarrs)) {
        std::int32_t type = kUntouched;
        std::int32_t count = kUntouched;
        std::array<char, 17> type_name{};
        qellist_arrinfo(&type, &count, &number, type_name.data());
        if (number > maxarrs && (type != kUntouched || count != kUntouched))
            broken("described above the file's highest number", number);
        const std::int64_t bytes =
            static_cast<std::int64_t>(count) * qel_pulled_element_bytes(type);
        if (bytes <= 0 || bytes > kMaxPullBytes) continue;
        std::vector<unsigned char> first(static_cast<std::size_t>(bytes));
        std::vector<unsigned char> second(static_cast<std::size_t>(bytes));
        qellist_array(first.data(), &number);
        qellist_array(second.data(), &number);
        if (first != second) broken("two reads gave different bytes", number);
    }
}

void open_file(const std::string& path) {
    qelutility_init(path.c_str());
    qellist_init();
    progfind_init();
    progfind_main();
    program_init();
    femtool_init();
}

// As the runner closes a file. Every input ends with it, so that what an input
// allocates is given back within it: otherwise libFuzzer runs every input a
// second time to look for a leak.
void close_file() {
    femtool_finalize();
    program_finalize();
    qelutility_finalize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = qel::fuzz::write_input_file(data, size);
    open_file(path);
    if (size > 0 && (data[size - 1] & 1) != 0) open_file(path);
    query_everything();
    pull_arrays();
    close_file();
    return 0;
}
