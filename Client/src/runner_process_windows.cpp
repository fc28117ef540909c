#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "client_error.hpp"
#include "runner_process.hpp"
#include "runner_program.hpp"

namespace k7m::client {

namespace {

HANDLE handle(int value) {
    return ::LongToHandle(value);
}

void close_handle(int& value) {
    if (value >= 0) ::CloseHandle(handle(value));
    value = -1;
}

std::string reason(DWORD error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// One argument as the C runtime of the child splits its command line back:
// quoted when it holds blanks or quotes, backslashes doubled before a quote.
std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, '\\');
    out.push_back('"');
    return out;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

Pipe make_pipe() {
    Pipe p;
    if (!::CreatePipe(&p.read, &p.write, nullptr, 0))
        throw ClientError("pipe: " + reason(::GetLastError()));
    return p;
}

// The runner's standard error is a text stream: its CR LF line ends become
// the line feeds of the text handed to the caller. A CR at the very end stays
// until the LF that follows it arrives.
void append_text(std::string& text, std::string&& more) {
    text += more;
    std::size_t put = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[put++] = text[i];
    }
    text.resize(put);
}

// A handle made inheritable for one child goes to every child started while
// it is; starting one child at a time keeps each runner's pipes its own.
std::mutex& start_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Anonymous pipes cannot be waited on with a time limit: one thread per pipe
// reads it to its end and hands the bytes over.
struct RunnerProcess::PipeReaders {
    std::mutex lock;
    std::condition_variable changed;
    std::string output;  // read from the pipes, not yet taken
    std::string errors;
    bool output_ended = false;
    bool errors_ended = false;
    std::thread output_reader;
    std::thread error_reader;

    void read_to_end(HANDLE pipe, std::string& into, bool& ended) {
        char chunk[65536];
        DWORD got = 0;
        while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr)) {
            std::lock_guard guard(lock);
            into.append(chunk, got);
            changed.notify_all();
        }
        std::lock_guard guard(lock);
        ended = true;
        changed.notify_all();
    }
};

RunnerProcess::RunnerProcess(const std::string& program,
                             const std::vector<std::string>& arguments) {
    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe();
    std::string command_line = quoted(program);
    for (const auto& a : arguments) command_line += ' ' + quoted(a);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION started{};
    BOOL ok = FALSE;
    DWORD error = 0;
    {
        std::lock_guard guard(start_lock());
        for (HANDLE h : {in.read, out.write, err.write})
            ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        ok = ::CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                              nullptr, nullptr, &startup, &started);
        error = ::GetLastError();
        for (HANDLE h : {in.read, out.write, err.write}) ::CloseHandle(h);
    }
    if (!ok) {
        for (HANDLE h : {in.write, out.read, err.read}) ::CloseHandle(h);
        throw ClientError("cannot start " + program + ": " + reason(error));
    }
    ::CloseHandle(started.hThread);
    pid_ = reinterpret_cast<pid_t>(started.hProcess);
    std::error_code ignored;
    working_directory_ = std::filesystem::current_path(ignored);
    input_ = ::HandleToLong(in.write);
    output_ = ::HandleToLong(out.read);
    errors_ = ::HandleToLong(err.read);
    readers_ = std::make_unique<PipeReaders>();
    PipeReaders& r = *readers_;
    r.output_reader =
        std::thread([&r, pipe = out.read] { r.read_to_end(pipe, r.output, r.output_ended); });
    r.error_reader =
        std::thread([&r, pipe = err.read] { r.read_to_end(pipe, r.errors, r.errors_ended); });
}

RunnerProcess::~RunnerProcess() {
    close_input();
    const HANDLE process = reinterpret_cast<HANDLE>(pid_);
    if (!wait_exit(std::chrono::seconds(4), false)) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
    }
    // The runner's ends of the pipes are closed now, so both readers finish.
    readers_->output_reader.join();
    readers_->error_reader.join();
    close_handle(output_);
    close_handle(errors_);
    ::CloseHandle(process);
}

int RunnerProcess::stop(std::chrono::milliseconds grace) {
    close_input();
    if (const auto status = wait_exit(grace, false)) return *status;
    const HANDLE process = reinterpret_cast<HANDLE>(pid_);
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    running();
    return exit_status_.value_or(1);
}

void RunnerProcess::send_line(std::string_view line) {
    // Text streams on Windows end their lines with CR LF.
    std::string text(line);
    text += "\r\n";
    std::string_view rest = text;
    while (input_ >= 0 && !rest.empty()) {
        DWORD put = 0;
        if (!::WriteFile(handle(input_), rest.data(), static_cast<DWORD>(rest.size()), &put,
                         nullptr))
            break;
        rest.remove_prefix(put);
    }
    if (!rest.empty()) throw RunnerGone("the runner no longer reads its input");
}

void RunnerProcess::close_input() {
    close_handle(input_);
}

bool RunnerProcess::fill_output(int timeout_ms) {
    PipeReaders& r = *readers_;
    std::unique_lock guard(r.lock);
    if (output_ended_ && r.errors_ended && r.errors.empty()) return false;
    const bool news = r.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] {
        return !r.output.empty() || !r.errors.empty() || (r.output_ended && !output_ended_);
    });
    output_buffer_ += std::exchange(r.output, {});
    append_text(error_buffer_, std::exchange(r.errors, {}));
    if (r.output_ended) output_ended_ = true;
    return news;
}

void RunnerProcess::drain_errors(int timeout_ms) {
    PipeReaders& r = *readers_;
    std::unique_lock guard(r.lock);
    r.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                       [&] { return r.errors_ended; });
    append_text(error_buffer_, std::exchange(r.errors, {}));
}

void RunnerProcess::await_end(int timeout_ms) {
    if (!output_ended_) return;  // the pipe is still watched
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(pid_), static_cast<DWORD>(timeout_ms));
}

bool RunnerProcess::running() {
    if (exit_status_) return false;
    const HANDLE process = reinterpret_cast<HANDLE>(pid_);
    if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return true;
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    exit_status_ = static_cast<int>(code);
    return false;
}

// Nothing stops a process here as a signal does on Linux.
bool RunnerProcess::stopped() const {
    return false;
}

}  // namespace k7m::client

namespace k7m::detail {

bool is_runnable(const std::filesystem::path& program) {
    std::error_code ec;
    return std::filesystem::is_regular_file(program, ec);
}

ProcessId current_process() {
    return static_cast<ProcessId>(::GetCurrentProcessId());
}

}  // namespace k7m::detail
