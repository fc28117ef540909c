// qel_diff_fixtures DIR: pairs of result files for the `qel diff` tests. Each
// is a TIRPAN-typed file with three extra arrays over the load steps; the
// variants differ from base.qel in one known way.
//
//   base.qel; base_be12.qel, base_be8.qel: the same, big-endian. (A version-0
//     twin would not be the same: the library's conversion of an old file
//     moves directory entries of files this large; the sample files hold a
//     version-0 twin that keeps its content.)
//   VALS (doubles) of every load step are {1, 64, NaN, -0.0, inf, -inf, 0.5}; IVAL
//   (integers) {1, 2, 3}; RVAL (reals) {0.25, 1.5}.
//   changed.qel: VALS[1] element 1 is 65.      zero.qel: VALS[1] element 3 is 0.0.
//   nan.qel: VALS[1] element 2 is 1.           inf.qel: VALS[1] element 4 is -inf.
//   huge.qel: VALS[1] element 4 is the largest double.
//   integer.qel: IVAL[1] element 0 is 2.       real.qel: RVAL[1] element 1 is 1.75.
//   missing.qel: no IVAL.                      steps.qel: a fourth load step.
//   type.qel: VALS are reals.                  header.qel: another header line.
//   unnamed.qel, unnamed_more.qel: plain files without book-keeping, whose
//     arrays no name lists: 1 and 2 in both, 3 only in unnamed_more.qel.
//   long.qel; long_be12.qel, long_be8.qel: the same, big-endian: a plain file
//     of 40,001 doubles and 70,001 integers, each more than the library reads
//     in one slice when it reverses bytes. long_changed.qel: each double 1 more.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "program_files.hpp"
#include "qel_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel::testing;

struct Content {
    ProgramFileContent program = sample_content(ProgramKind::Tirpan);
    Doubles vals = {1.0,
                    64.0,
                    std::numeric_limits<double>::quiet_NaN(),
                    -0.0,
                    std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(),
                    0.5};
    Ints ival = {1, 2, 3};
    Floats rval = {0.25F, 1.5F};
    bool with_ival = true;
    bool vals_as_reals = false;
    // Changes made to the second load step (VALS[1], ...) only.
    std::function<void(Doubles&, Ints&, Floats&)> second_step = [](Doubles&, Ints&, Floats&) {};
};

void write(const fs::path& path, const Content& c) {
    ResultFileBuilder builder = tirpan_file(c.program);
    for (int step = 1; step <= c.program.load_steps; ++step) {
        Doubles vals = c.vals;
        Ints ival = c.ival;
        Floats rval = c.rval;
        if (step == 2) c.second_step(vals, ival, rval);
        if (c.vals_as_reals)
            builder.add_array("VALS", "POST", "SP", step, Floats(vals.begin(), vals.end()));
        else
            builder.add_array("VALS", "POST", "DP", step, vals);
        if (c.with_ival) builder.add_array("IVAL", "POST", "IN", step, ival);
        builder.add_array("RVAL", "POST", "SP", step, rval);
    }
    builder.write(path.string());
}

Content changed_value(int element, double value) {
    Content c;
    c.second_step = [=](Doubles& vals, Ints&, Floats&) { vals[element] = value; };
    return c;
}

void write_long_files(const fs::path& dir) {
    Doubles doubles(40001);
    Ints ints(70001);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = 0.125 * static_cast<double>(i) - 3.0;
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i] = static_cast<std::int32_t>(i * 40503u) - 9;
    for (const auto& [name, code] :
         {std::pair{"long.qel", 0}, {"long_be12.qel", 12}, {"long_be8.qel", 8}}) {
        QelFileBuilder(2).add_doubles(1, doubles).add_ints(2, ints).write((dir / name).string());
        if (code != 0) convert_to_big_endian((dir / name).string(), code);
    }
    for (double& d : doubles) d += 1.0;
    QelFileBuilder(2)
        .add_doubles(1, doubles)
        .add_ints(2, ints)
        .write((dir / "long_changed.qel").string());
}

void write_all(const fs::path& dir) {
    write(dir / "base.qel", Content{});
    const struct {
        const char* name;
        std::function<void(const std::string&)> convert;
    } twins[] = {{"base_be12.qel", [](const std::string& p) { convert_to_big_endian(p, 12); }},
                 {"base_be8.qel", [](const std::string& p) { convert_to_big_endian(p, 8); }}};
    for (const auto& twin : twins) {
        write(dir / twin.name, Content{});
        twin.convert((dir / twin.name).string());
    }
    write(dir / "changed.qel", changed_value(1, 65.0));
    write(dir / "zero.qel", changed_value(3, 0.0));
    write(dir / "nan.qel", changed_value(2, 1.0));
    write(dir / "inf.qel", changed_value(4, -std::numeric_limits<double>::infinity()));
    write(dir / "huge.qel", changed_value(4, std::numeric_limits<double>::max()));
    Content integer;
    integer.second_step = [](Doubles&, Ints& ival, Floats&) { ival[0] = 2; };
    write(dir / "integer.qel", integer);
    Content real;
    real.second_step = [](Doubles&, Ints&, Floats& rval) { rval[1] = 1.75F; };
    write(dir / "real.qel", real);
    Content missing;
    missing.with_ival = false;
    write(dir / "missing.qel", missing);
    Content steps;
    steps.program.load_steps = 4;
    write(dir / "steps.qel", steps);
    Content type;
    type.vals_as_reals = true;
    write(dir / "type.qel", type);
    Content header;
    header.program.header[3] = "Another load case set";
    write(dir / "header.qel", header);
    const Ints ints = {4, 5};
    const Doubles doubles = {0.5, 2.0};
    QelFileBuilder unnamed(12);
    unnamed.add_ints(1, ints).add_doubles(2, doubles).write((dir / "unnamed.qel").string());
    unnamed.add_doubles(3, doubles).write((dir / "unnamed_more.qel").string());
    write_long_files(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qel_diff_fixtures DIR\n";
        return 2;
    }
    try {
        fs::create_directories(argv[1]);
        write_all(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "qel_diff_fixtures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
