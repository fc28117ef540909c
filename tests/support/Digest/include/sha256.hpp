// SHA-256 of a byte block as lower-case hex, to compare pulled arrays with
// the reference answers.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace qel::testing {

std::string sha256_hex(std::span<const std::byte> bytes);

}  // namespace qel::testing
