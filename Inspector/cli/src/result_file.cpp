/*
 * Turns the command line's common options into library options and wraps one open file with them.
 * The library's lines are echoed once: on close, else in the destructor, or from the exception
 * when opening fails.
 */
#include "result_file.hpp"

#include <cstdio>

#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "output/escaped_text.hpp"

namespace k7m::inspector {

k7m::Options file_options(const CommonOptions& common) {
    k7m::Options options;
    if (common.isolate) options.transport = k7m::Transport::runner;
    options.runner = common.runner;
    options.library = common.library;
    options.check_interrupt = stop_if_interrupted;
    return options;
}

namespace {

void echo(const std::vector<std::string>& lines, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        std::fprintf(stderr, "library: %s\n", printable(lines[i]).c_str());
}

// A throw here leaves the ResultFile unconstructed, so its destructor never runs; the lines have
// to be taken from the exception before it passes on.
k7m::File opened(const CommonOptions& common, const std::string& path) {
    try {
        return k7m::File(path, file_options(common));
    } catch (const k7m::NotQelError& e) {
        if (common.verbose) echo(e.library_lines());
        throw;
    }
}

}  // namespace

ResultFile::ResultFile(const CommonOptions& common, const std::string& path)
    : path_(path), echo_library_(common.verbose), file_(opened(common, path)) {}

ResultFile::~ResultFile() {
    echo_library_lines();
}

void ResultFile::echo_library_lines() {
    if (!echo_library_) return;
    // Cleared first, so the destructor prints nothing more after close().
    echo_library_ = false;
    echo(file_.library_lines());
}

void ResultFile::close() {
    // Echoed before the status is looked at, so the lines appear even when close() throws.
    echo_library_lines();
    const int status = file_.close();
    if (status != 0) throw InspectorError("the runner ended with status " + std::to_string(status));
}

}  // namespace k7m::inspector
