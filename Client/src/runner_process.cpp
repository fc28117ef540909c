#include "runner_process.hpp"

#include <utility>

#include "client_error.hpp"

namespace k7m::client {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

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
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw RunnerGone("no reply from the runner in time");
        fill_output(static_cast<int>(left.count()));
    }
}

const std::string& RunnerProcess::error_output() {
    // Once the runner has ended, everything it wrote is in the pipe.
    drain_errors(exit_status_ ? 1000 : 0);
    return error_buffer_;
}

std::optional<int> RunnerProcess::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        fill_output(10);  // keeps the runner from blocking on a full pipe
    }
    return exit_status_;
}

}  // namespace k7m::client
