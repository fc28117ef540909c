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

namespace {

// A numbered message of the file library is three lines: the severity and
// routine, then "File f / Array a / ... / Msg_no n:", then its text.
constexpr std::string_view kMessageNumber = "Msg_no";
// The number of the file library's message for a read the file refused
// (kMsgCannotRead of that library); its other messages tell of other faults.
constexpr std::string_view kCannotRead = "Msg_no 1036";
constexpr std::string_view kArrayField = "Array ";

std::string message_text(const std::string& line) {
    const auto first = line.find_first_not_of(" *");
    const auto last = line.find_last_not_of(" *");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The array a message's second line names; empty when it names none.
std::string message_array(const std::string& line) {
    const auto at = line.find(kArrayField);
    if (at == std::string::npos) return {};
    const auto start = at + kArrayField.size();
    const auto end = line.find_first_not_of("0123456789", start);
    return line.substr(start, end - start);
}

}  // namespace

std::string library_reason(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find(kMessageNumber) != std::string::npos) return message_text(lines[i + 1]);
    return {};
}

std::vector<std::string> library_refusals(const std::vector<std::string>& lines) {
    std::vector<std::string> refusals;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find(kCannotRead) == std::string::npos) continue;
        const std::string array = message_array(lines[i]);
        const std::string text = message_text(lines[i + 1]);
        std::string refusal;
        if (!array.empty()) refusal.append("array ").append(array).append(": ");
        refusal += text;
        if (std::find(refusals.begin(), refusals.end(), refusal) == refusals.end())
            refusals.push_back(std::move(refusal));
    }
    return refusals;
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
