// Opening the result file a command names, with qel's options: the transport,
// runner and library chosen on the command line, waits that an interrupt ends, and the
// library's own lines copied to standard error when asked for.
#pragma once

#include <k7m/file.hpp>
#include <string>

#include "commands.hpp"

namespace k7m::inspector {

// The options of a k7m::File that qel's common options choose: transport,
// runner, library, and waits that an interrupt ends.
k7m::Options file_options(const CommonOptions& common);

class ResultFile {
  public:
    // Throws k7m::Error (FileOpenError, NotQelError, RunnerError, ...) for a
    // file qel cannot read or a runner that does not answer.
    ResultFile(const CommonOptions& common, const std::string& path);
    // Copies the library's lines (with --verbose) and closes the file.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    k7m::File& file() { return file_; }
    const std::string& path() const { return path_; }

    // Closes the file; throws InspectorError unless a runner ends cleanly.
    void close();

  private:
    void echo_library_lines();

    std::string path_;
    bool echo_library_;
    k7m::File file_;
};

}  // namespace k7m::inspector
