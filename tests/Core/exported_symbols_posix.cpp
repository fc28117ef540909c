#include <cstdio>
#include <sstream>

#include "exported_symbols.hpp"

namespace qel::testing {

// The defined symbols of the dynamic symbol table, as nm lists them.
std::set<std::string> exported_symbols(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
    if (pipe == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) names.insert(name);
    }
    pclose(pipe);
    return names;
}

}  // namespace qel::testing
