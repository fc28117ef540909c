// One runner serving one result file for the Python package: the client
// session behind a lock (Python threads may share a file object), arrays left
// in their segments instead of copied, failures told with what the runner
// wrote on its standard error, and a close that leaves none of the runner's
// named objects behind, even when the runner died.
//
// After a reply came late or broke the protocol, the replies that follow can
// no longer be matched to their commands, so every later call fails the same
// way. A process forked from the owner shares the runner's pipes but not the
// conversation: it may neither talk to the runner nor end it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "segment_view.hpp"
#include "session.hpp"

namespace k7m::python {

// A call on a session that was closed.
class SessionClosed : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class RunnerSession {
  public:
    // Starts `runner` with `library`; every wait for the runner is limited to
    // `timeout`. Throws client::ClientError when the runner cannot be started.
    RunnerSession(const std::string& runner, const std::string& library,
                  std::chrono::milliseconds timeout);
    ~RunnerSession();
    RunnerSession(const RunnerSession&) = delete;
    RunnerSession& operator=(const RunnerSession&) = delete;

    client::InitializeReply initialize(std::string_view path);
    std::string call(std::string_view what);
    std::vector<std::string> list(std::string_view command_line);
    std::vector<std::int32_t> qel_numbers(std::string_view name);

    // The pulled array, mapped in place; null for the runner's reply "0".
    std::shared_ptr<SegmentView> pull_n(std::int32_t number);
    std::shared_ptr<SegmentView> pull(std::int32_t index, std::string_view name);

    std::optional<client::ArrayInfo> array_info(std::int32_t number);
    std::vector<std::string> library_lines();
    pid_t runner_pid() const { return pid_; }

    // Sends EXIT (or ends the runner if it does not answer), removes named
    // objects a dead runner left, and returns the runner's exit status if it
    // ended on its own. Later calls do nothing.
    std::optional<int> close();
    bool closed();

  private:
    template <class Work>
    auto guarded(Work&& work);
    std::shared_ptr<SegmentView> placed(std::string_view command_line);
    void check_usable();

    std::mutex mutex_;
    std::unique_ptr<client::Session> session_;
    std::exception_ptr broken_;  // the failure that ended the conversation
    std::string base_name_;
    pid_t pid_ = -1;
    pid_t owner_ = -1;  // the process that started the runner
};

}  // namespace k7m::python
