// qel_inspector_fixtures DIR: result files with known arrays for the qel
// tests, each beside a JSON file that tells what its arrays hold.
//
//   values.qel (and values_be12.qel, values_be8.qel, the same big-endian):
//     a plain file without book-keeping, so every array is unnamed: integer
//     extremes, reals and doubles with NaN, infinities, -0 and subnormals, an
//     array of 1500 doubles, an empty array, a complex and a character array.
//   names.qel: a TIRPAN-typed file plus arrays whose names HDF5 cannot take
//     as they stand ("A/B", "%X", ".", "unnamed") and a load step beyond
//     those the file lists, which no name lists then.
//   texts.qel: a TIRPAN-typed file whose header has a Latin-1 line
//     ("Caf\xE9 model") and a line with a line feed inside ("first\nsecond"),
//     and a geometry name in UTF-8 ("Web fr\xC3\xA4me").
//   clash.qel: a TIRPAN-typed file whose names would give two labelled
//     variables (or dimensions) one name but for their escaping: X, whose
//     load steps differ in count (variables X_0, X_1), and X_0 itself; Y,
//     one per load step (dimension Y_index), and Y_index itself; step.
//   big.qel: a TIRPAN-typed file with BIG, 4,000,000 doubles (32 MB), for
//     writes long enough to be interrupted.
//   empty.qel: a TIRPAN-typed file with arrays of no elements: NONE
//     (integers, no load step) and EMPTY (doubles, one per load step).
//
// The JSON gives per QEL number the type code, the count and the bytes in
// the running machine's order as hex ("arrays"), the numbers of arrays the
// runner does not hand out ("not_pulled": number → type code) and, for
// names.qel, the name and index that list each added array.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "program_files.hpp"
#include "qel_writer.hpp"
#include "result_file_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel::testing;

struct Known {
    std::int32_t type = 0;
    std::size_t count = 0;
    std::string hex;
    std::optional<std::pair<std::string, int>> name;
};

template <class T>
Known known(std::int32_t type, const std::vector<T>& values) {
    static const char digits[] = "0123456789abcdef";
    Known k{type, values.size(), {}, std::nullopt};
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    for (const unsigned char b : bytes) {
        k.hex += digits[b >> 4];
        k.hex += digits[b & 0xF];
    }
    return k;
}

void write_json(const fs::path& path, const std::map<int, Known>& arrays,
                const std::map<int, int>& not_pulled) {
    std::ofstream out(path);
    out << "{\"arrays\": {";
    const char* separator = "";
    for (const auto& [number, k] : arrays) {
        out << separator << "\n  \"" << number << "\": {\"type\": " << k.type
            << ", \"count\": " << k.count << ", \"hex\": \"" << k.hex << "\"";
        if (k.name) out << ", \"name\": \"" << k.name->first << "\", \"index\": " << k.name->second;
        out << "}";
        separator = ",";
    }
    out << "},\n \"not_pulled\": {";
    separator = "";
    for (const auto& [number, type] : not_pulled) {
        out << separator << "\"" << number << "\": " << type;
        separator = ", ";
    }
    out << "}}\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_values_files(const fs::path& dir) {
    using I = std::numeric_limits<std::int32_t>;
    using F = std::numeric_limits<float>;
    using D = std::numeric_limits<double>;
    const std::vector<std::int32_t> ints = {0, 1, -1, I::max(), I::min(), 123456789};
    const std::vector<float> reals = {
        0.0F,     -0.0F,     0.1F,           1.0F / 3.0F,   F::denorm_min(), F::min(),
        F::max(), -F::max(), F::quiet_NaN(), F::infinity(), -F::infinity(),  16777217.0F};
    const std::vector<double> doubles = {
        0.1,    -0.0,           1.0 / 3.0,     D::denorm_min(), D::min(),           D::max(),
        -1e300, D::quiet_NaN(), D::infinity(), -D::infinity(),  123456789.123456789};
    std::vector<double> long_ramp;
    long_ramp.reserve(1500);
    for (int i = 0; i < 1500; ++i) long_ramp.push_back(0.001 * i - 0.75);
    const std::vector<double> empty;

    QelFileBuilder builder(12);
    builder.add_ints(1, ints)
        .add_reals(2, reals)
        .add_doubles(3, doubles)
        .add_raw(4, 4, {1, 2, 3, 4}, 4, 4)
        .add_chars(5, "characters")
        .add_doubles(6, long_ramp)
        .add_raw(8, 3, {}, 0, 0);
    const std::string path = (dir / "values.qel").string();
    builder.write(path);
    for (const auto& [name, code] : {std::pair{"values_be12.qel", 12}, {"values_be8.qel", 8}}) {
        fs::copy_file(path, dir / name, fs::copy_options::overwrite_existing);
        convert_to_big_endian((dir / name).string(), code);
    }
    write_json(dir / "values.json",
               {{1, known(1, ints)},
                {2, known(2, reals)},
                {3, known(3, doubles)},
                {6, known(3, long_ramp)},
                {8, known(3, empty)}},
               {{4, 4}, {5, 5}});
}

void write_names_file(const fs::path& dir) {
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    ResultFileBuilder builder = tirpan_file(content);
    const std::vector<double> slash = {1.5, 2.5};
    const std::vector<std::int32_t> percent = {7, 8, 9};
    const std::vector<double> dot = {-4.0};
    const std::vector<float> unnamed_name = {0.5F, 0.25F};
    const std::vector<double> beyond = {42.0, 43.0};
    builder.add_array("A/B", "STRU", "DP", 0, Doubles(slash))
        .add_array("%X", "CTRL", "IN", 0, Ints(percent))
        .add_array(".", "STRU", "DP", 0, Doubles(dot))
        .add_array("unnamed", "POST", "SP", 1, Floats(unnamed_name));
    // A step beyond those the file lists: on the file, but no name lists it.
    builder.add_array("BEYOND", "POST", "DP", content.load_steps + 1, Doubles(beyond));
    builder.write((dir / "names.qel").string());

    std::map<int, Known> arrays;
    const auto add = [&](const char* name, int step, Known k, bool listed) {
        if (listed) k.name = std::pair{std::string(name), step == 0 ? 0 : step - 1};
        arrays[builder.qel_number(name, step)] = k;
    };
    add("A/B", 0, known(3, slash), true);
    add("%X", 0, known(1, percent), true);
    add(".", 0, known(3, dot), true);
    add("unnamed", 1, known(2, unnamed_name), true);
    add("BEYOND", content.load_steps + 1, known(3, beyond), false);
    write_json(dir / "names.json", arrays, {});
}

void write_texts_file(const fs::path& dir) {
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    content.header = {"Title", "Caf\xE9 model", "first\nsecond"};
    content.geometries = {"Web fr\xC3\xA4me", "Deck"};
    tirpan_file(content).write((dir / "texts.qel").string());
}

void write_clash_file(const fs::path& dir) {
    ResultFileBuilder builder = tirpan_file(sample_content(ProgramKind::Tirpan));
    builder.add_array("X", "POST", "SP", 1, Floats({1.0F, 2.0F}))
        .add_array("X", "POST", "SP", 2, Floats({3.0F, 4.0F, 5.0F}))
        .add_array("X_0", "STRU", "DP", 0, Doubles({6.0}))
        .add_array("Y_index", "STRU", "IN", 0, Ints({7, 8}))
        .add_array("step", "STRU", "IN", 0, Ints({9}));
    for (int step = 1; step <= sample_content(ProgramKind::Tirpan).load_steps; ++step)
        builder.add_array("Y", "POST", "DP", step, Doubles({10.0 * step}));
    builder.write((dir / "clash.qel").string());
}

void write_big_file(const fs::path& dir) {
    std::vector<double> big(4'000'000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = 0.5 * static_cast<double>(i);
    ResultFileBuilder builder = tirpan_file(sample_content(ProgramKind::Tirpan));
    builder.add_array("BIG", "POST", "DP", 1, Doubles(big));
    builder.write((dir / "big.qel").string());
}

void write_empty_file(const fs::path& dir) {
    const ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    ResultFileBuilder builder = tirpan_file(content);
    builder.add_array("NONE", "STRU", "IN", 0, Ints{});
    for (int step = 1; step <= content.load_steps; ++step)
        builder.add_array("EMPTY", "POST", "DP", step, Doubles{});
    builder.write((dir / "empty.qel").string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qel_inspector_fixtures DIR\n";
        return 2;
    }
    try {
        const fs::path dir(argv[1]);
        fs::create_directories(dir);
        write_values_files(dir);
        write_names_file(dir);
        write_texts_file(dir);
        write_clash_file(dir);
        write_big_file(dir);
        write_empty_file(dir);
    } catch (const std::exception& e) {
        std::cerr << "qel_inspector_fixtures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
