#include "runner_session.hpp"

#include <unistd.h>

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>

#include "client_error.hpp"

namespace k7m::python {

namespace bip = boost::interprocess;

namespace {

// A line break or NUL would end the command early and smuggle in another one.
std::string_view one_line(std::string_view text) {
    if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        throw std::invalid_argument("a command argument cannot hold a line break or NUL");
    return text;
}

// The end of what the runner wrote on its standard error, enough to explain a failure.
std::string last_words(const std::string& errors) {
    constexpr std::size_t keep = 600;
    std::string tail = errors.size() > keep ? "..." + errors.substr(errors.size() - keep) : errors;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    return tail;
}

std::string runner_end(client::RunnerProcess& process) {
    std::string text;
    if (const auto status = process.wait_exit(std::chrono::milliseconds(500)))
        text += "; the runner ended with status " + std::to_string(*status);
    if (const auto& errors = process.error_output(); !errors.empty())
        text += "; it wrote: " + last_words(errors);
    return text;
}

// Reads what the runner still wrote after the last reply taken, up to the end
// of its output (for at most two seconds). A reply that came too late names a
// segment nobody will map: it is removed here.
void remove_unread_segments(client::RunnerProcess& process) {
    constexpr std::string_view marker = "SHM_UUID: ";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    try {
        while (std::chrono::steady_clock::now() < give_up) {
            const auto line = process.read_line(std::chrono::milliseconds(500));
            if (!line) return;
            if (!line->starts_with(marker)) continue;
            const std::string name = line->substr(marker.size());
            if (is_runner_object_name(name)) bip::shared_memory_object::remove(name.c_str());
        }
    } catch (const client::RunnerGone&) {
        // Nothing more in time: a runner that hangs is killed next.
    }
}

}  // namespace

RunnerSession::RunnerSession(const std::string& runner, const std::string& library,
                             std::chrono::milliseconds timeout)
    : session_(
          std::make_unique<client::Session>(runner, library, client::Session::Options{timeout})),
      pid_(session_->process().pid()),
      owner_(::getpid()) {}

RunnerSession::~RunnerSession() {
    try {
        close();
    } catch (const std::exception&) {
        // Nothing to report to in a destructor; the process object still ends the runner.
    }
}

void RunnerSession::check_usable() {
    if (!session_) throw SessionClosed("the result file is closed");
    if (::getpid() != owner_)
        throw client::RunnerGone(
            "the result file was opened by another process (this one was "
            "forked from it); open it again here");
    if (broken_) std::rethrow_exception(broken_);
}

template <class Work>
auto RunnerSession::guarded(Work&& work) {
    const std::lock_guard lock(mutex_);
    check_usable();
    try {
        return work(*session_);
    } catch (const client::RunnerGone& e) {
        broken_ =
            std::make_exception_ptr(client::RunnerGone(e.what() + runner_end(session_->process())));
    } catch (const client::ProtocolError& e) {
        broken_ = std::current_exception();
    } catch (const bip::interprocess_exception& e) {
        broken_ = std::make_exception_ptr(
            client::ProtocolError(std::string("the runner's named objects: ") + e.what()));
    }
    std::rethrow_exception(broken_);
}

client::InitializeReply RunnerSession::initialize(std::string_view path) {
    const std::string line(one_line(path));
    return guarded([&](client::Session& s) {
        auto reply = s.initialize(line);
        base_name_ = reply.base_name;
        return reply;
    });
}

std::string RunnerSession::call(std::string_view what) {
    one_line(what);
    return guarded([&](client::Session& s) { return s.call(what); });
}

std::vector<std::string> RunnerSession::list(std::string_view command_line) {
    one_line(command_line);
    return guarded([&](client::Session& s) { return s.list(command_line); });
}

std::vector<std::int32_t> RunnerSession::qel_numbers(std::string_view name) {
    one_line(name);
    return guarded([&](client::Session& s) { return s.qel_numbers(name); });
}

std::shared_ptr<SegmentView> RunnerSession::placed(std::string_view command_line) {
    return guarded([&](client::Session& s) -> std::shared_ptr<SegmentView> {
        const auto reply = s.pull_reply(command_line);
        if (!reply) return nullptr;
        return std::make_shared<SegmentView>(*reply);
    });
}

std::shared_ptr<SegmentView> RunnerSession::pull_n(std::int32_t number) {
    return placed("PULL_ARRAY_N " + std::to_string(number));
}

std::shared_ptr<SegmentView> RunnerSession::pull(std::int32_t index, std::string_view name) {
    one_line(name);
    return placed("PULL_ARRAY " + std::to_string(index) + " " + std::string(name));
}

std::optional<client::ArrayInfo> RunnerSession::array_info(std::int32_t number) {
    return guarded([&](client::Session& s) { return s.array_info(number); });
}

std::vector<std::string> RunnerSession::library_lines() {
    const std::lock_guard lock(mutex_);
    if (!session_) throw SessionClosed("the result file is closed");
    return session_->library_lines();
}

std::optional<int> RunnerSession::close() {
    const std::lock_guard lock(mutex_);
    if (!session_) return std::nullopt;
    if (::getpid() != owner_) {
        // The runner belongs to the parent: leave it (and the pipes' copies,
        // closed when this process ends) alone.
        [[maybe_unused]] auto* forgotten = session_.release();
        return std::nullopt;
    }
    std::optional<int> status;
    try {
        status = session_->exit();
    } catch (const std::exception&) {
        // A runner that died or hangs: destroying the session ends and reaps it.
    }
    remove_unread_segments(session_->process());
    session_.reset();
    // The runner has ended and been reaped; a runner that was killed could not
    // remove its mutex and condition, so they go now (a no-op after a clean EXIT).
    if (!base_name_.empty() && is_runner_object_name(base_name_)) {
        bip::named_mutex::remove((base_name_ + "_mutex").c_str());
        bip::named_condition::remove((base_name_ + "_cond").c_str());
    }
    return status;
}

bool RunnerSession::closed() {
    const std::lock_guard lock(mutex_);
    return !session_;
}

}  // namespace k7m::python
