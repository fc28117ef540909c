#include "runner_paths.hpp"

#include <boost/dll/runtime_symbol_info.hpp>

#include "installation.hpp"

namespace k7m::inspector {

RunnerPaths paths_beside_program() {
    const auto program = boost::dll::program_location();
    // The runner carries the same suffix as this program (none, or ".exe").
    const auto runner = program.parent_path() / ("k7m_runner" + program.extension().string());
    return {runner.string(), k7m::client::library_for_runner(runner.string()).string()};
}

}  // namespace k7m::inspector
