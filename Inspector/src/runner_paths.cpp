#include "runner_paths.hpp"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/dll/shared_library.hpp>

namespace k7m::inspector {

RunnerPaths paths_beside_program() {
    const auto program = boost::dll::program_location();
    const auto folder = program.parent_path();
    // The runner carries the same suffix as this program (none, or ".exe").
    const std::string runner = "k7m_runner" + program.extension().string();
    return {(folder / runner).string(),
            (folder / boost::dll::shared_library::decorate("qelutility_mod")).string()};
}

}  // namespace k7m::inspector
