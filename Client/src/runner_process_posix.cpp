#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "client_error.hpp"
#include "runner_process.hpp"
#include "runner_program.hpp"

// POSIX declares it in no header (glibc does, where _GNU_SOURCE asks for it).
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace k7m::client {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec, so that a runner started beside another one does not
    // inherit its pipes and keep them open after it ended.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ClientError(std::string("pipe: ") + std::strerror(errno));
    return {fds[0], fds[1]};
}

// Storing -1 makes a second call do nothing, so a number the system has since reused is not closed
// by mistake.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A descriptor that polls readable once `pid` has ended; -1 where the
// kernel has none (before Linux 5.3), and waits then sleep in short steps.
int process_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    return -1;
}

int exit_status_of(int wait_status) {
    // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// Writes all of `data`; false when the reader has gone. SIGPIPE is held back
// for this thread only, so the caller's process is not killed by it.
bool write_all(int fd, std::string_view data) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool broken = false;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            broken = true;
            break;
        }
        // A pipe may take only part of the data; the loop goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    if (broken) {
        // A write to a pipe without a reader leaves SIGPIPE pending. It is consumed here, without
        // waiting, because restoring the old mask would otherwise deliver it.
        const timespec no_wait{};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return !broken;
}

}  // namespace

// Pipes are read with poll(): no reader threads.
struct RunnerProcess::PipeReaders {};

RunnerProcess::RunnerProcess(const std::string& program,
                             const std::vector<std::string>& arguments) {
    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so the child keeps just these three ends
    // across the exec.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    // A process group of its own: an interrupt typed at the terminal reaches
    // the client, which ends the runner cleanly, instead of killing the runner
    // in the middle of a pull with its segment and named objects left behind.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc =
        ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here too: while this process held a write end, reading would
    // never reach the end of output or errors.
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    input_ = in.write;
    output_ = out.read;
    errors_ = err.read;
    std::error_code ignored;
    working_directory_ = std::filesystem::current_path(ignored);
    if (rc == 0) end_signal_ = process_descriptor(pid_);
    // posix_spawn returns its error number instead of setting errno. The destructor does not run
    // for a constructor that throws, so the remaining pipe ends are closed by hand.
    if (rc != 0) {
        close_fd(input_);
        close_fd(output_);
        close_fd(errors_);
        throw ClientError("cannot start " + program + ": " + std::strerror(rc));
    }
}

RunnerProcess::~RunnerProcess() {
    close_input();
    // Not interruptible, since a throwing interrupt check must not leave a destructor. The wait
    // also reads both pipes, so a runner blocked on a full one can finish.
    if (!wait_exit(std::chrono::seconds(4), false)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    close_fd(output_);
    close_fd(errors_);
    close_fd(end_signal_);
}

int RunnerProcess::stop(std::chrono::milliseconds grace) {
    if (running()) {
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT);  // a stopped runner takes the request only once it runs
    }
    close_input();
    if (const auto status = wait_exit(grace, false)) return *status;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_status_ = exit_status_of(status);
    return *exit_status_;
}

void RunnerProcess::send_line(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    if (input_ < 0 || !write_all(input_, text))
        throw RunnerGone("the runner no longer reads its input");
}

void RunnerProcess::close_input() {
    close_fd(input_);
}

bool RunnerProcess::fill_output(int timeout_ms) {
    pollfd fds[2];
    nfds_t n = 0;
    // The output descriptor stays open after its end and is left out by the flag, whereas the
    // error pipe is closed and marked by -1.
    if (!output_ended_) fds[n++] = {output_, POLLIN, 0};
    if (errors_ >= 0) fds[n++] = {errors_, POLLIN, 0};
    if (n == 0) return false;
    const int ready = ::poll(fds, n, timeout_ms);
    if (ready <= 0) return false;
    char chunk[65536];
    for (nfds_t i = 0; i < n; ++i) {
        // Any event leads to a read, not just POLLIN: a hang-up is reported without being asked
        // for, and the read then returns 0 and marks the end.
        if (fds[i].revents == 0) continue;
        const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
        const bool is_output = fds[i].fd == output_ && !output_ended_;
        if (got > 0) {
            (is_output ? output_buffer_ : error_buffer_)
                .append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            if (is_output)
                output_ended_ = true;
            else
                close_fd(errors_);
        }
    }
    // True means that poll() reported something, even if it was only the end of a pipe. False
    // covers a timeout, a failed poll and both pipes ended, which is when wait_exit() turns to
    // await_end().
    return true;
}

void RunnerProcess::drain_errors(int timeout_ms) {
    // The timeout applies to each poll, not to the whole loop. With 0 this takes what is already
    // in the pipe and returns.
    while (errors_ >= 0) {
        pollfd fd{errors_, POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0) return;
        char chunk[4096];
        const ssize_t got = ::read(errors_, chunk, sizeof chunk);
        if (got > 0)
            error_buffer_.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            close_fd(errors_);
    }
}

void RunnerProcess::await_end(int timeout_ms) {
    if (!output_ended_ || errors_ >= 0) return;  // the pipes are still watched
    if (end_signal_ >= 0) {
        pollfd fd{end_signal_, POLLIN, 0};
        ::poll(&fd, 1, timeout_ms);
    } else {
        ::usleep(static_cast<useconds_t>(std::min(timeout_ms, 1)) * 1000);
    }
}

bool RunnerProcess::running() {
    if (exit_status_) return false;
    int status = 0;
    // WNOHANG makes this a mere check. A successful call also reaps the child, so the status is
    // stored at once; it cannot be fetched a second time.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = exit_status_of(status);
        return false;
    }
    return true;
}

bool RunnerProcess::stopped() const {
    // The state is the first field after the command's name, which ends at
    // the last ')': 'T' stopped by a signal, 't' stopped by a tracer.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return false;
    const char state = text[name_end + 2];
    return state == 'T' || state == 't';
}

}  // namespace k7m::client

namespace k7m::detail {

bool is_runnable(const std::filesystem::path& program) {
    std::error_code ec;
    // Folders usually carry the execute permission as well, so access() alone would accept them.
    return std::filesystem::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
}

ProcessId current_process() {
    return ::getpid();
}

}  // namespace k7m::detail
