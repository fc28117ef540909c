// The names a built shared library exports, read from the file itself.
#pragma once

#include <set>
#include <string>

namespace qel::testing {

// Empty when the library cannot be read.
std::set<std::string> exported_symbols(const std::string& library);

}  // namespace qel::testing
