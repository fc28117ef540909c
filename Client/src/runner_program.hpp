// What tells a runner program apart on each system: whether a file can be
// started, and how PATH separates its folders.
#pragma once

#include <filesystem>

namespace k7m::detail {

#ifdef _WIN32
inline constexpr char kSearchPathSeparator = ';';
#else
inline constexpr char kSearchPathSeparator = ':';
#endif

// A regular file (links followed) that this user may run.
bool is_runnable(const std::filesystem::path& program);

}  // namespace k7m::detail

namespace k7m::detail {

// This process, to tell a forked child from the process that started a runner.
using ProcessId = long long;
ProcessId current_process();

}  // namespace k7m::detail
