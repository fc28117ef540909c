// Which text a runner is given for a result file's path: the rules that
// decide, before the runner is asked, whether the result library can open the
// file the caller named.
#pragma once

#include <filesystem>
#include <string>

namespace k7m::detail {

// Throws FileOpenError for a path with a line break or NUL, and for what is
// not a regular file that opens for reading (checked without opening anything
// that could block, such as a named pipe).
void check_result_path(const std::filesystem::path& path);

// The text for INITIALIZE of a checked path: the absolute path, or the path
// relative to `runner_folder` (the runner's working folder) when only that
// fits the library. Throws FileOpenError for a path the library cannot take
// whole in either form (a blank at either end, more than its 255 bytes).
std::string handed_path(const std::filesystem::path& path,
                        const std::filesystem::path& runner_folder);

}  // namespace k7m::detail
