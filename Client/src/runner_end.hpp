// How a File's runner is ended and how its end is told: the exit status and
// last words that explain a failure, and the clean-up that leaves nothing of a runner in the shared
// folder.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace k7m::client {
class Session;
}

namespace k7m::detail {

// "; the runner ended with status N; it wrote: ..." as far as known, for
// the message of a failure; empty when the runner said nothing and runs on.
std::string runner_end(client::Session& session);

// How a session ends.
enum class Ending {
    clean,          // EXIT, and its reply-less end
    after_failure,  // the runner may be behind on its replies: its input ends,
                    // it has `timeout` to finish them, then it is stopped
    at_once,        // (an interrupt) it is stopped now
    discard,        // an idle runner unfit for reuse: it holds nothing
                    // unreported, so it is stopped and soon killed
};

// Ends the session's runner as `ending` says. Stopping (SIGTERM) lets a
// runner remove a segment it has not reported; one that does not end in time
// is killed. Removes the segments named in replies nobody read and the named
// objects a runner that died could not. Never waits to be interrupted.
// Returns the runner's exit status when it ended by itself.
std::optional<int> end_session(client::Session& session, Ending ending,
                               std::chrono::milliseconds timeout);

}  // namespace k7m::detail
