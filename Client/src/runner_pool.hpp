// Runners kept for reuse. Starting a runner costs a process and the loading of
// the result library; a File that closes cleanly hands its runner back instead,
// and the next File started with the same runner and library takes it (its
// INITIALIZE replaces everything of the file before). At most kIdleRunners
// wait. Only a runner provably in step is kept: one that died, broke the
// protocol, missed a deadline, was interrupted, or has replies nobody read is
// ended instead. Before one is handed out it must still be alive, running
// (not stopped) and have its named objects; one that is not is ended. The
// session's MARK at the next INITIALIZE drops any line left over all the
// same. The pool belongs to one process: a forked child never takes, ends or
// touches its parent's runners.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runner_program.hpp"
#include "session.hpp"

namespace k7m::detail {

class RunnerPool {
  public:
    static constexpr std::size_t kIdleRunners = 4;

    // The pool of this process.
    static RunnerPool& instance();

    // Ends the idle runners (in the process that started them).
    ~RunnerPool();

    // An idle session of `runner` with `library`, fit for reuse, with
    // `options` set; null when there is none. Idle runners found unfit on
    // the way are ended.
    std::unique_ptr<client::Session> take(const std::string& runner, const std::string& library,
                                          const client::Session::Options& options);

    // Keeps `session` (a healthy one, between files) for reuse, or ends it
    // when the pool is full.
    void give_back(std::unique_ptr<client::Session> session);

    // Ends every idle runner; returns how many there were.
    std::size_t end_all();

  private:
    RunnerPool();

    std::mutex mutex_;
    std::vector<std::unique_ptr<client::Session>> idle_;
    ProcessId owner_;
};

// Whether this process reuses runners: not when $K7M_REUSE_RUNNERS is "0".
bool runner_reuse_allowed();

}  // namespace k7m::detail
