// The fuzzer's input as a file on disk: the libraries read files by path, so
// every input is written to one scratch file of this process first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::fuzz {

// Writes `size` bytes to this process's scratch file (replacing what it held)
// and returns its path. Aborts if the file cannot be written: a fuzzer that
// silently reads a stale file would test nothing.
const std::string& write_input_file(const std::uint8_t* data, std::size_t size);

}  // namespace qel::fuzz
