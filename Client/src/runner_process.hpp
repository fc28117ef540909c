// A runner started as a child process, with pipes on its standard input,
// output and error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7m::client {

class RunnerProcess {
  public:
    // Starts `program` with `arguments` (not including the program itself).
    // Throws ClientError when it cannot be started.
    RunnerProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Closes the runner's input and, if it does not end soon, kills it.
    ~RunnerProcess();
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    // `check` is called at least every kInterruptSlice while a read or wait
    // lasts; what it throws ends the wait, wrapped in Interrupted.
    void set_interrupt_check(std::function<void()> check) { check_interrupt_ = std::move(check); }
    // Runs the check now (for waits outside this class).
    void check_interrupt();

    // Writes one line; throws RunnerGone when the runner no longer reads.
    void send_line(std::string_view line);

    // The next line of the runner's output without its line end; no value at
    // the end of its output. Throws RunnerGone when nothing comes in `timeout`.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);

    // Ends the runner's input, as a client that goes away does.
    void close_input();

    // The exit status once the runner has ended (128 + signal if killed), or
    // no value if it is still running after `timeout`. Only an interruptible
    // wait runs the interrupt check.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout, bool interruptible = true);

    // Asks the runner to stop (SIGTERM; on Windows, as a console's Ctrl-C
    // cannot be sent to one process alone, it ends it), which lets it remove
    // a segment it has not reported; kills it if it has not ended within
    // `grace`. Returns its exit status.
    int stop(std::chrono::milliseconds grace);

    bool running();
    // Whether the runner is stopped (by SIGSTOP or a tracer) and so answers nothing.
    bool stopped() const;
    pid_t pid() const { return pid_; }
    // The folder the runner was started in: relative paths are taken from there.
    const std::filesystem::path& working_directory() const { return working_directory_; }

    // Everything the runner wrote to its standard error so far, lines ended by
    // line feeds (CR LF as written on Windows).
    const std::string& error_output();

  private:
    void drain_errors(int timeout_ms);
    bool fill_output(int timeout_ms);
    // Waits up to `timeout_ms` for the process to end, without its pipes.
    void await_end(int timeout_ms);

    // Where the system needs them (Windows): threads that read the runner's
    // output and errors, since its pipes cannot be polled.
    struct PipeReaders;
    std::unique_ptr<PipeReaders> readers_;

    // A process id; on Windows, as in its C library, the process handle. The
    // pipe ends are descriptors, or Windows handles (which fit in an int).
    pid_t pid_ = -1;
    int end_signal_ = -1;  // a descriptor that becomes readable when the process ends
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string output_buffer_;
    std::size_t output_read_ = 0;  // start of the first unread line
    std::string error_buffer_;
    bool output_ended_ = false;
    std::optional<int> exit_status_;
    std::filesystem::path working_directory_;
    std::function<void()> check_interrupt_;
};

}  // namespace k7m::client
