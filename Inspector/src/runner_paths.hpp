// Where qel finds the runner and the result library.
#pragma once

#include <string>

namespace k7m::inspector {

struct RunnerPaths {
    std::string runner;
    std::string library;
};

// k7m_runner in the folder of the qel program itself, and the result library
// that runner links (beside it, or in the library folder of an install).
RunnerPaths paths_beside_program();

}  // namespace k7m::inspector
