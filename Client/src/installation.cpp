/*
 * Finds the runner program and, from the runner's place, the result library. default_runner takes
 * the environment variable first, then tries the folder of the running program, PATH, the recorded
 * prefix and the installed folder, and throws when all fail. default_library builds on that answer
 * and falls back to the bare library name. The recorded prefix is process-wide state, so
 * record_installed_prefix must run before a search that is to use it.
 */
#include "k7m/installation.hpp"

#include <boost/dll/runtime_symbol_info.hpp>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "installation_facts.hpp"
#include "k7m/errors.hpp"
#include "runner_program.hpp"

namespace k7m {

namespace fs = std::filesystem;

namespace {

// The runner with symbolic links resolved, as the loader takes its folder;
// the path as given when that fails.
fs::path resolved(const fs::path& runner) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(runner, ec);
    return ec ? runner : path;
}

// concat appends the suffix to the name itself, where the / operator would add a path component.
const fs::path& runner_file_name() {
    static const fs::path name = fs::path(facts::kRunnerName).concat(facts::kExecutableSuffix);
    return name;
}

std::optional<fs::path> beside_this_program() {
    std::error_code ec;
    const fs::path program = boost::dll::program_location(ec);
    if (ec) return std::nullopt;
    fs::path candidate = program.parent_path() / runner_file_name();
    if (detail::is_runnable(candidate)) return candidate;
    return std::nullopt;
}

// The prefix find_package(k7m) recorded; empty when none did.
fs::path& recorded_prefix() {
    static fs::path prefix;
    return prefix;
}

std::optional<fs::path> in_recorded_prefix() {
    if (recorded_prefix().empty()) return std::nullopt;
    fs::path candidate = recorded_prefix() / facts::kBinaryFolderInPrefix / runner_file_name();
    if (detail::is_runnable(candidate)) return candidate;
    return std::nullopt;
}

std::optional<fs::path> on_search_path() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view folders(path);
    while (!folders.empty()) {
        const auto end = folders.find(detail::kSearchPathSeparator);
        const std::string_view folder = folders.substr(0, end);
        // Empty entries are skipped: "/a::/b" searches /a and then /b.
        if (!folder.empty()) {
            fs::path candidate = fs::path(folder) / runner_file_name();
            if (detail::is_runnable(candidate)) return candidate;
        }
        // The last folder has no separator after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        folders.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string_view version() {
    return facts::kVersion;
}

fs::path default_runner() {
    // A named runner is returned unchecked, so a wrong name is not silently replaced by another
    // runner found later in the order.
    if (const char* named = std::getenv(kRunnerVariable); named != nullptr && *named != '\0')
        return named;
    if (auto found = beside_this_program()) return *found;
    if (auto found = on_search_path()) return *found;
    if (auto found = in_recorded_prefix()) return *found;
    fs::path installed = fs::path(facts::kInstalledBinaryFolder) / runner_file_name();
    if (detail::is_runnable(installed)) return installed;
    const std::string recorded =
        recorded_prefix().empty()
            ? std::string()
            : ", not in " + (recorded_prefix() / facts::kBinaryFolderInPrefix).string();
    throw RunnerError("no k7m_runner found: not named by $" + std::string(kRunnerVariable) +
                      ", not beside this program, not on PATH" + recorded + ", not in " +
                      facts::kInstalledBinaryFolder);
}

bool detail::record_installed_prefix(const char* prefix) {
    // The prefix is a function-local static, so a call made during static initialization finds it
    // constructed.
    recorded_prefix() = fs::path(prefix);
    return true;
}

fs::path default_library() {
    try {
        fs::path library = library_for_runner(default_runner());
        std::error_code ec;
        if (fs::exists(library, ec)) return library;
    } catch (const RunnerError&) {
        // No runner to take the library from: the loader's own search.
    }
    return facts::kLibraryFileName;
}

fs::path library_for_runner(const fs::path& runner) {
    // Links are resolved first because the library folders are relative to the runner's real
    // place, not to a link's folder.
    const fs::path folder = resolved(runner).parent_path();
    for (const char* relative : facts::kLibraryFolders) {
        auto candidate = (folder / relative / facts::kLibraryFileName).lexically_normal();
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate;
    }
    // This fallback is returned without a check that it exists; default_library tests for that
    // itself.
    return (folder / facts::kLibraryFileName).lexically_normal();
}

}  // namespace k7m
