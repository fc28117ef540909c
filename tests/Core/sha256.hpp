// SHA-256 of a byte block as lower-case hex, to compare pulled arrays with
// the reference answers.
#pragma once

#include <span>
#include <string>

namespace qel::testing {

std::string sha256_hex(std::span<const unsigned char> bytes);

}  // namespace qel::testing
