/*
 * Gives each result file a runner of its own and takes it through a fixed sequence: path checks,
 * start, initialize, then time stamp, program and highest array number. The constructor finishes
 * that sequence or throws, so the getters describe a file that was really opened. Lines the
 * library prints collect in the session and are echoed when opening fails or the object is
 * destroyed.
 */
#include "opened_file.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "client_error.hpp"
#include "inspector_error.hpp"
#include "json_text.hpp"

namespace k7m::inspector {

namespace fs = std::filesystem;

namespace {

// The library uses at most this many bytes of a path.
constexpr std::size_t kLongestPath = 255;

// A missing file is tested before `error`, because the status call may set both and the plain
// message should win.
void check_regular_file(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) throw InspectorError(path + ": no such file");
    if (error) throw InspectorError(path + ": " + error.message());
    // Devices and pipes would block the runner or feed it endless bytes.
    if (status.type() != fs::file_type::regular)
        throw InspectorError(path + ": not a regular file");
}

std::int32_t whole_number(const std::string& text, const std::string& what) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so comparing `end` with the end of
    // the text refuses replies such as "12x". A number too large for 32 bits is reported through
    // `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw client::ProtocolError("not " + what + ": " + text);
    return value;
}

}  // namespace

std::string protocol_path(const std::string& path) {
    if (path.empty()) throw InspectorError("the file name is empty");
    if (path.find_first_of("\r\n") != std::string::npos)
        throw InspectorError("a path with a line break cannot be handed to the runner");
    if (path.front() == ' ' || path.back() == ' ')
        throw InspectorError("'" + path +
                             "': the result library cannot open a path that starts or ends "
                             "with a blank");
    if (path.size() <= kLongestPath) return path;
    // The runner works in our folder: the path from there may be short enough.
    std::error_code error;
    // With the current folder /data/run, /data/run/a.qel becomes a.qel. When no relative form
    // exists, proximate returns the path itself, which then fails the length test again.
    const std::string relative = fs::proximate(path, error).string();
    if (!error && !relative.empty() && relative.size() <= kLongestPath) return relative;
    throw InspectorError(path.substr(0, 40) +
                         "...: the result library takes paths of at most 255 bytes");
}

OpenedFile::OpenedFile(const RunnerPaths& paths, const std::string& path, bool echo_library)
    : path_(path), echo_library_(echo_library) {
    const std::string handed = protocol_path(path);
    check_regular_file(path);
    // Started only after both checks, so a refused path costs no runner process.
    session_.emplace(paths.runner, paths.library);
    try {
        open(handed);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the lines must be
        // echoed here.
        echo_library_lines();
        throw;
    }
}

OpenedFile::~OpenedFile() {
    echo_library_lines();
}

void OpenedFile::open(const std::string& handed_path) {
    bool found = false;
    try {
        found = session_->initialize(handed_path).file_found;
    } catch (const client::RunnerGone&) {
        // Usually a runner that could not load the library; it may say why.
        const auto status = session_->process().wait_exit(std::chrono::seconds(2));
        // Read after the wait, so that a runner about to end has had time to write its reason.
        const std::string& said = session_->process().error_output();
        const std::string first_line = said.substr(0, said.find('\n'));
        throw InspectorError("the runner ended" +
                             (status ? " with status " + std::to_string(*status) : "") +
                             " before it opened the file (check --runner and --library)" +
                             (first_line.empty() ? "" : ": " + printable(first_line)));
    }
    if (!found) throw InspectorError(path_ + ": cannot be opened for reading");
    // A fresh library leaves the time stamp empty when it could not read the
    // file's header; a QEL header always gives one.
    time_stamp_ = session_->call("GET_TIMESTAMP");
    if (time_stamp_.empty())
        throw InspectorError(path_ +
                             ": not a QEL result file (the library could not read its header)");
    program_ = session_->call("GET_PROGRAM");
    highest_number_ = whole_number(session_->call("GET_MAXARRS"), "an array number");
}

// `echoed_` remembers how far the echo got, so a further call prints only lines added since.
void OpenedFile::echo_library_lines() {
    if (!echo_library_ || !session_) return;
    const auto& lines = session_->library_lines();
    for (; echoed_ < lines.size(); ++echoed_)
        std::fprintf(stderr, "library: %s\n", printable(lines[echoed_]).c_str());
}

// `session_` stays engaged after the exit, which lets the destructor still read the library's
// lines.
void OpenedFile::close() {
    const int status = session_->exit();
    if (status != 0) throw InspectorError("the runner ended with status " + std::to_string(status));
}

}  // namespace k7m::inspector
