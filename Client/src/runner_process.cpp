#include "runner_process.hpp"

#include <algorithm>
#ifdef __GLIBCXX__
#include <cxxabi.h>
#endif
#include <utility>

#include "client_error.hpp"

namespace k7m::client {

namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices this long, so that an interrupt is seen soon.
constexpr int kSliceMilliseconds = 200;

int slice_of(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kSliceMilliseconds));
}

}  // namespace

void RunnerProcess::check_interrupt() {
    if (!check_interrupt_) return;
    try {
        check_interrupt_();
#ifdef __GLIBCXX__
    } catch (abi::__forced_unwind&) {
        throw;  // a thread being ended (as Python ends daemon threads at exit) must go on ending
#endif
    } catch (...) {
        throw Interrupted(std::current_exception());
    }
}

std::optional<std::string> RunnerProcess::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Lines are taken from a read position; the consumed front is dropped
        // only when the buffer is refilled, not once per line.
        const auto end = output_buffer_.find('\n', output_read_);
        if (end != std::string::npos) {
            std::string line = output_buffer_.substr(output_read_, end - output_read_);
            output_read_ = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        output_buffer_.erase(0, output_read_);
        output_read_ = 0;
        if (output_ended_) {
            if (output_buffer_.empty()) return std::nullopt;
            return std::exchange(output_buffer_, {});
        }
        check_interrupt();
        if (Clock::now() >= deadline) throw RunnerGone("no reply from the runner in time");
        fill_output(slice_of(deadline));
    }
}

const std::string& RunnerProcess::error_output() {
    // Once the runner has ended, everything it wrote is in the pipe.
    drain_errors(exit_status_ ? 1000 : 0);
    return error_buffer_;
}

std::optional<int> RunnerProcess::wait_exit(std::chrono::milliseconds timeout, bool interruptible) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (interruptible) check_interrupt();
        if (Clock::now() >= deadline) return std::nullopt;
        // Reading keeps the runner from blocking on a full pipe; once both
        // pipes are closed the wait is for the process itself.
        if (!fill_output(slice_of(deadline))) await_end(slice_of(deadline));
    }
    return exit_status_;
}

}  // namespace k7m::client
