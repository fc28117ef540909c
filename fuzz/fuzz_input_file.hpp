// The fuzzer's input as a result file the libraries open by name. By default
// the bytes are served from memory through the platform layer's memory files,
// so the file library and everything above it run unchanged with no file
// system in the way. QEL_FUZZ_INPUT=disk writes each input to a scratch file
// instead, the old way, to measure the two side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::fuzz {

// Makes `size` bytes the content of this process's input file (replacing what
// it held) and returns the name to open it by. Aborts if a disk file cannot
// be written: a fuzzer that silently reads a stale file would test nothing.
const std::string& write_input_file(const std::uint8_t* data, std::size_t size);

// Whether inputs go through a file on disk (QEL_FUZZ_INPUT=disk).
bool input_on_disk();

}  // namespace qel::fuzz
