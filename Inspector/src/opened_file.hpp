// A result file opened by a runner of its own, with the facts every command
// needs. Opening refuses what the runner or the library cannot take: paths
// that would break the line protocol or that the library would cut, missing
// or unreadable files, and files whose header the library could not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner_paths.hpp"
#include "session.hpp"

namespace k7m::inspector {

class OpenedFile {
  public:
    // Starts the runner and opens `path`; throws InspectorError for a file
    // qel cannot read and for a runner that does not answer. With
    // `echo_library`, the lines the library prints among the runner's replies
    // are copied to standard error when the file closes (or fails to open).
    OpenedFile(const RunnerPaths& paths, const std::string& path, bool echo_library = false);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& program() const { return program_; }
    const std::string& time_stamp() const { return time_stamp_; }
    // The highest QEL number the file's header names.
    std::int32_t highest_number() const { return highest_number_; }

    client::Session& session() { return *session_; }

    // Lines the library printed among the runner's replies so far.
    const std::vector<std::string>& library_lines() const { return session_->library_lines(); }

    // Ends the runner; throws InspectorError unless it ends cleanly.
    void close();

  private:
    void open(const std::string& handed_path);
    void echo_library_lines();

    std::string path_;
    bool echo_library_ = false;
    std::size_t echoed_ = 0;
    std::optional<client::Session> session_;
    std::string program_;
    std::string time_stamp_;
    std::int32_t highest_number_ = 0;
};

// The text to hand to the runner for `path`: the path itself, or the same file
// relative to the current folder when that fits the library's 255 bytes.
// Throws InspectorError for an empty path, a line break in it, a leading or
// trailing blank (the library trims those and would open another file) and a
// path that stays too long.
std::string protocol_path(const std::string& path);

}  // namespace k7m::inspector
