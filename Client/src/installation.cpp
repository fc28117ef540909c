#include "installation.hpp"

#include <system_error>

#include "installation_facts.hpp"

namespace k7m::client {

namespace {

// The runner with symbolic links resolved, as the loader takes its folder;
// the path as given when that fails.
std::filesystem::path resolved(const std::filesystem::path& runner) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(runner, ec);
    return ec ? runner : path;
}

}  // namespace

std::string_view version() {
    return facts::kVersion;
}

std::filesystem::path library_for_runner(const std::filesystem::path& runner) {
    const std::filesystem::path folder = resolved(runner).parent_path();
    for (const char* relative : facts::kLibraryFolders) {
        const auto candidate = (folder / relative / facts::kLibraryFileName).lexically_normal();
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return (folder / facts::kLibraryFileName).lexically_normal();
}

}  // namespace k7m::client
