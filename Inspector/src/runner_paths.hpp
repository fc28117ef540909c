// Where qel finds the runner and the result library.
#pragma once

#include <string>

namespace k7m::inspector {

struct RunnerPaths {
    std::string runner;
    std::string library;
};

// k7m_runner and the result library in the folder of the qel program itself.
RunnerPaths paths_beside_program();

}  // namespace k7m::inspector
