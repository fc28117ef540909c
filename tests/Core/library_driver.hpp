// Drives the exported functions the way the runner does, and turns their
// slots into the lists the runner would send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel::testing {

// A fresh library, as in a newly started runner.
void fresh_library();

// Copies `source` into a new temporary directory (opening may rewrite a file)
// and returns the copy's path.
std::string temp_copy(const std::string& source);

// A new temporary path for a file a test writes.
std::string temp_path(const std::string& file_name);

// qelutility_init ... femtool_init; returns program_init's result.
struct Opening {
    std::int32_t program = 0;
    std::int32_t status = 0;
};
Opening open_sequence(const std::string& path);

// femtool_finalize, program_finalize, qelutility_finalize.
void close_sequence();

// Everything written to the error channel so far.
std::string error_channel();

std::string program_name(std::int32_t type);
std::string timestamp();

// The texts before the first NUL of each slot, empty ones skipped.
std::vector<std::string> slot_texts(const std::vector<char>& buffer, std::int32_t count,
                                    std::size_t width);

std::vector<std::string> header_lines();
std::vector<std::string> geometry_names();
std::vector<std::string> result_names(std::int32_t program);
std::vector<std::string> array_names();

// find_qelnum for load steps 1, 2, ... as the runner lists them.
std::vector<std::int32_t> qel_numbers(const std::string& name);

struct Pulled {
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::vector<unsigned char> bytes;
};
// qellist_arrinfo and qellist_array as a pull by number; no value when the
// runner would answer "0" (unknown type or no elements).
std::optional<Pulled> pull(std::int32_t number);

}  // namespace qel::testing
