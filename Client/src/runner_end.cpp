#include "runner_end.hpp"

#include <algorithm>
#include <boost/interprocess/shared_memory_object.hpp>
#include <chrono>
#include <string_view>

#include "client_error.hpp"
#include "protocol.hpp"
#include "session.hpp"

namespace k7m::detail {

namespace bip = boost::interprocess;

namespace {

// How long a runner told to stop may take: long enough to finish reading a
// large array and remove the segment it has not reported.
constexpr std::chrono::seconds kStopGrace{5};
// How long an idle runner found unfit may take to end before it is killed.
constexpr std::chrono::milliseconds kDiscardGrace{500};
// How long the output of an ended runner is read for replies nobody took.
constexpr std::chrono::seconds kLeftoverReading{2};

// The end of what the runner wrote on its standard error, enough to explain a failure.
std::string last_words(const std::string& errors) {
    constexpr std::size_t kKept = 600;
    std::string tail =
        errors.size() > kKept ? "..." + errors.substr(errors.size() - kKept) : errors;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    // One line of message: the runner's lines are joined.
    std::string joined;
    for (const char c : tail) {
        if (c == '\r') continue;
        joined += c == '\n' ? std::string(" / ") : std::string(1, c);
    }
    return joined;
}

// Reads what the runner still wrote after the last reply taken, to its end.
// A reply that came too late names a segment nobody will map: it goes now.
void remove_unread_segments(client::RunnerProcess& process) {
    const auto give_up = std::chrono::steady_clock::now() + kLeftoverReading;
    try {
        while (std::chrono::steady_clock::now() < give_up) {
            const auto line = process.read_line(std::chrono::milliseconds(500));
            if (!line) return;
            if (!line->starts_with(protocol::kSegmentPrefix)) continue;
            const std::string name = line->substr(protocol::kSegmentPrefix.size());
            if (protocol::is_object_name(name)) bip::shared_memory_object::remove(name.c_str());
        }
    } catch (const client::ClientError&) {
        // Nothing more in time.
    }
}

}  // namespace

std::string runner_end(client::Session& session) {
    auto& process = session.process();
    std::string text;
    if (const auto status = process.wait_exit(std::chrono::milliseconds(500), false))
        text += "; the runner ended with status " + std::to_string(*status);
    if (const auto& errors = process.error_output(); !errors.empty())
        text += "; it wrote: " + last_words(errors);
    return text;
}

std::optional<int> end_session(client::Session& session, Ending ending,
                               std::chrono::milliseconds timeout) {
    auto& process = session.process();
    process.set_interrupt_check(nullptr);
    std::optional<int> status;
    if (ending == Ending::clean) {
        try {
            status = session.exit();
        } catch (const std::exception&) {
            ending = Ending::after_failure;  // a runner that died or hangs
        }
    }
    if (ending == Ending::after_failure) {
        process.close_input();
        if (!process.wait_exit(timeout, false)) ending = Ending::at_once;
    }
    if (ending == Ending::at_once) process.stop(kStopGrace);
    if (ending == Ending::discard) process.stop(kDiscardGrace);
    remove_unread_segments(process);
    session.remove_runner_objects();
    return status;
}

}  // namespace k7m::detail
