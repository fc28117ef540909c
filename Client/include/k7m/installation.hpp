// What a program built on the client library knows of its installation: the
// project's version, the runner program a File starts, which result library
// that runner must be given, and which one an in-process File loads.
//
// A runner checks at start-up that the library named on its command line is
// the very file its loader linked; library_for_runner names that file, so
// every client passes the same path by default:
//   build tree:  build/bin/k7m_runner   -> build/bin/libqelutility_mod.so.1
//   installed:   PREFIX/bin/k7m_runner  -> PREFIX/lib/<multiarch>/libqelutility_mod.so.1
#pragma once

#include <filesystem>
#include <string_view>

namespace k7m {

// The version of this build, "major.minor.patch".
std::string_view version();

// The environment variable that names the runner program to start.
inline constexpr char kRunnerVariable[] = "K7M_RUNNER";

// The environment variable that, set to "1", makes the runner transport the
// default of every File whose options choose none (k7m::default_transport
// in <k7m/file.hpp>).
inline constexpr char kIsolateVariable[] = "K7M_ISOLATE";

// The environment variable that, set to "0", turns runner reuse off for the
// whole process (see Options::reuse_runner in <k7m/file.hpp>).
inline constexpr char kRunnerReuseVariable[] = "K7M_REUSE_RUNNERS";

// The runner program a File starts when its options name none: the one that
// $K7M_RUNNER names, else k7m_runner beside the running program, else the
// first on PATH, else the one of the installed tree the program was built
// against (recorded by the CMake package, wherever the tree was installed
// or moved to before the program was configured), else the one of the
// install prefix this library was built for (on Windows the installer's
// default, C:/Program Files/k7m/bin). Throws RunnerError when none of them
// exists.
std::filesystem::path default_runner();

namespace detail {
// Called before main by the source file that find_package(k7m) adds to each
// program linking k7m::client: the prefix of the installed tree, whose
// bin/ default_runner() looks in. Returns true.
bool record_installed_prefix(const char* prefix);
}  // namespace detail

// The result library that the runner program `runner` links: the first that
// exists of the places its loader searches, in the loader's order (beside the
// runner, then the library folder of its install prefix), named by the
// library's SONAME. The runner's folder is taken with symbolic links resolved,
// as the loader does. When none exists, the one beside the runner, so that the
// runner's own message names what is missing.
std::filesystem::path library_for_runner(const std::filesystem::path& runner);

// The result library an in-process File loads when its options name none:
// the one default_runner() would be given, when both exist; else the
// library's file name, which the system's loader looks for in its own places.
std::filesystem::path default_library();

}  // namespace k7m
