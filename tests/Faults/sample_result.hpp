// A small result file of one analysis program, written for a test, with what
// the runner must answer about it: program name, array names, the QEL numbers
// and values of a per-step array, and a large double array. The values depend
// on `salt`, so that files can be told apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_files.hpp"

namespace k7m::testing {

struct SampleResult {
    std::string path;
    std::string program;                           // the program's name
    std::vector<std::string> array_names;          // the array names
    std::vector<std::int32_t> step_numbers;        // the QEL numbers of STEPDP
    std::vector<std::vector<double>> step_values;  // STEPDP per load step
    std::int32_t big_number = 0;                   // QEL number of BIGDP
    std::vector<double> big_values;                // BIGDP, load step 1
};

inline const char* const kBigArray = "BIGDP";
inline const char* const kStepArray = "STEPDP";

inline std::vector<double> big_values(int salt, int count) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = salt * 1.0e6 + i * 0.25;
    return v;
}

// Writes the file at `path`. `big_count` doubles fill BIGDP.
inline SampleResult write_sample_result(const std::string& path, qel::testing::ProgramKind kind,
                                        int salt, int big_count = 3000) {
    using namespace qel::testing;
    const ProgramFileContent content = sample_content(kind);
    ResultFileBuilder builder = program_file(kind, content);
    SampleResult r;
    r.path = path;
    r.big_values = big_values(salt, big_count);
    builder.add_array(kBigArray, "POST", "DP", 1, r.big_values);
    for (int step = 1; step <= content.load_steps; ++step) {
        std::vector<double> values;
        values.reserve(6);
        for (int i = 0; i < 6; ++i) values.push_back(salt * 1000.0 + 100.0 * step + i);
        builder.add_array(kStepArray, "POST", "DP", step, values);
        r.step_values.push_back(values);
    }
    builder.write(path);

    r.program = kind == ProgramKind::Lantor   ? "LANTOR"
                : kind == ProgramKind::Tirpan ? "MERVIK/TIRPAN"
                                              : "DORVEN/TIRPAN";
    for (const std::string& name : builder.table_names())
        if (!name.empty()) r.array_names.push_back(name);
    for (int step = 1; step <= content.load_steps; ++step)
        r.step_numbers.push_back(builder.qel_number(kStepArray, step));
    r.big_number = builder.qel_number(kBigArray, 1);
    return r;
}

}  // namespace k7m::testing
