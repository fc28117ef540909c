#include "file_state.hpp"

#include <algorithm>
#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <charconv>

#include "client_error.hpp"
#include "file_errors.hpp"
#include "handed_path.hpp"
#include "k7m/installation.hpp"
#include "k7m/text.hpp"
#include "protocol.hpp"
#include "runner_end.hpp"
#include "runner_pool.hpp"
#include "segment_mapping.hpp"
#include "session.hpp"

namespace k7m::detail {

namespace bip = boost::interprocess;

namespace {

// Accepts `text` only if the whole of it is one number that fits: "12x" leaves `end` short of the
// text's end, and "" or "99999999999" sets `ec`. It throws the client's ProtocolError, not the
// public one, so that guarded() marks the conversation as broken.
std::int32_t whole_number(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw client::ProtocolError("the runner answered '" + text + "' where a number belongs");
    return value;
}

// "1", "0.5", "2.25": a timeout in seconds, as a user gave it.
std::string seconds_text(std::chrono::milliseconds timeout) {
    const auto ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

client::Session::Options session_options(const Options& options) {
    return {options.timeout, options.check_interrupt};
}

std::filesystem::path runner_of(const Options& options) {
    return options.runner.empty() ? default_runner() : options.runner;
}

std::filesystem::path library_of(const Options& options, const std::filesystem::path& runner) {
    return options.library.empty() ? library_for_runner(runner) : options.library;
}

}  // namespace

// A forked child shares the parent's pipes, so a question from it would mix with the parent's own
// conversation.
void FileState::check_owner() const {
    if (current_process() != owner_)
        throw RunnerError(path_.string() +
                          ": the file was opened by another process (this one was forked from "
                          "it); open it again here");
}

// Runs `work` on the session under the lock. A failure that leaves the
// conversation out of step is kept and thrown again by every later call; after
// an interrupt the runner is stopped without waiting when the file is closed.
template <class Work>
auto FileState::guarded(Work&& work) {
    check_owner();  // before the lock: a forked child may hold a copy of it taken
    const std::lock_guard lock(mutex_);
    if (closed_) throw Error(path_.string() + " is closed");
    if (broken_) std::rethrow_exception(broken_);
    try {
        // Exceptions of the public kind thrown by `work`, such as NoSuchArrayError, match none of
        // the handlers below and pass through with broken_ unset, so the file stays usable after
        // them.
        return work(*session_);
    } catch (const client::Interrupted& interrupted) {
        interrupted_ = true;
        broken_ = std::make_exception_ptr(
            RunnerError(path_.string() + ": a call was interrupted; open the file again"));
        // Throws what the interrupt check threw, so this call reports the interrupt itself while
        // later ones get the RunnerError kept above.
        interrupted.rethrow_reason();
    } catch (const client::RunnerGone& gone) {
        broken_ = std::make_exception_ptr(RunnerError(gone.what() + runner_end(*session_)));
    } catch (const client::ProtocolError& e) {
        broken_ = std::make_exception_ptr(ProtocolError(e.what()));
    } catch (const client::ClientError& e) {
        // The base class of the three client failures caught above; this handler must stay after
        // them, or it would take them all and report each as a RunnerError.
        broken_ = std::make_exception_ptr(RunnerError(e.what()));
    } catch (const bip::interprocess_exception& e) {
        broken_ = std::make_exception_ptr(
            ProtocolError(std::string("the runner's named objects: ") + e.what()));
    }
    std::rethrow_exception(broken_);
}

FileState::FileState(const std::filesystem::path& path, Options options)
    : path_(path), options_(std::move(options)), owner_(current_process()) {
    // Checked before a runner is taken or started, so a path that is refused costs no process.
    check_result_path(path_);
    const auto runner = runner_of(options_).string();
    const auto library = library_of(options_, runner).string();
    reuse_ = options_.reuse_runner && runner_reuse_allowed();
    // An idle runner of this process, unless it died while it waited.
    if (reuse_) {
        auto idle = RunnerPool::instance().take(runner, library, session_options(options_));
        if (idle && open_with(std::move(idle), true)) return;
    }
    std::unique_ptr<client::Session> fresh;
    // guarded() needs a session to work on, so a failure to start one is translated here by hand.
    try {
        fresh = std::make_unique<client::Session>(runner, library, session_options(options_));
    } catch (const client::ClientError& e) {
        throw RunnerError(e.what());
    }
    // The result can be ignored: with `idle` false, open_with() either returns true or throws.
    open_with(std::move(fresh), false);
}

// Opens the file through `session`. False when an idle runner fails as a
// runner (no answer in time, no named objects, a broken reply): it is ended
// and forgotten, and the caller starts a new one. What the file itself
// causes (not found, not a QEL file) fails the open either way.
bool FileState::open_with(std::unique_ptr<client::Session> session, bool idle) {
    session_ = std::move(session);
    runner_pid_ = static_cast<long long>(session_->process().pid());
    try {
        guarded([this](client::Session& s) {
            open_file(s);
            return 0;
        });
        return true;
    } catch (const RunnerError&) {
        if (!idle) {
            close();
            throw;
        }
    } catch (const ProtocolError&) {
        if (!idle) {
            close();
            throw;
        }
    } catch (...) {
        close();
        throw;
    }
    end_session(*session_, Ending::discard, options_.timeout);
    session_.reset();
    broken_ = nullptr;
    calls_.clear();
    library_lines_.clear();
    return false;
}

FileState::~FileState() {
    try {
        close();
    } catch (const std::exception&) {
        // Nothing to report to here; the session's process object still ends the runner.
    }
}

void FileState::open_file(client::Session& session) {
    const std::string handed = handed_path(path_, session.process().working_directory());
    // What every open needs asked with INITIALIZE: one round trip, not three.
    constexpr std::string_view kAskedWithOpen[] = {protocol::kGetTimestamp, protocol::kGetMaxarrs};
    try {
        const auto reply = session.initialize(handed, kAskedWithOpen);
        if (!reply.file_found) throw FileOpenError(path_.string() + ": the runner cannot open it");
        for (std::size_t i = 0; i < std::size(kAskedWithOpen); ++i)
            calls_.insert_or_assign(std::string(kAskedWithOpen[i]), reply.answers[i]);
    } catch (const client::RunnerGone& gone) {
        // A runner that ended usually could not load the library, and says
        // why; one still running is slow (or stopped), and is never reused.
        const std::string what =
            session.process().running()
                ? "no answer from the runner within " + seconds_text(options_.timeout) + " s"
                : std::string("the runner ended before it opened the file");
        throw RunnerError(what + " (check the runner and the library)" + runner_end(session));
    }
    // A library that could not read the file's header has neither a time
    // stamp nor a highest array number for it.
    const std::string stamp = called(session, protocol::kGetTimestamp);
    highest_ = whole_number(called(session, protocol::kGetMaxarrs));
    if (stamp.empty() || highest_ <= 0) {
        keep_library_lines();
        throw_not_qel(path_, library_lines_);
    }
}

// Answers one question from calls_, asking the runner the first time only. The raw bytes are kept
// and callers convert them; a call that throws stores nothing.
std::string FileState::called(client::Session& session, std::string_view what) {
    auto kept = calls_.find(what);
    if (kept == calls_.end()) kept = calls_.emplace(std::string(what), session.call(what)).first;
    return kept->second;
}

// Texts like the file's others: the stamp is the header's bytes as they stand.
std::string FileState::program() {
    return guarded(
        [this](client::Session& s) { return utf8_text(called(s, protocol::kGetProgram)); });
}

std::string FileState::time_stamp() {
    return guarded(
        [this](client::Session& s) { return utf8_text(called(s, protocol::kGetTimestamp)); });
}

std::int32_t FileState::highest_qel_number() {
    // Needs no question to the runner, yet goes through guarded() so that a closed or broken file
    // throws here too.
    return guarded([this](client::Session&) { return highest_; });
}

// Keeps each list already converted to UTF-8. The reference points into the kept answers, so it is
// to be used only while the lock is held.
const std::vector<std::string>& FileState::listed(client::Session& session, std::string_view word) {
    auto kept = lists_.find(word);
    if (kept == lists_.end()) {
        auto items = session.list(word);
        for (auto& item : items) item = utf8_text(item);
        kept = lists_.emplace(std::string(word), std::move(items)).first;
    }
    return kept->second;
}

std::vector<std::string> FileState::texts(std::string_view word) {
    // The lambda declares no return type, so the reference from listed() becomes a copy, made
    // before the lock is released.
    return guarded([&](client::Session& s) { return listed(s, word); });
}

const std::vector<std::int32_t>& FileState::numbers_of(client::Session& session,
                                                       std::string_view name) {
    if (const auto kept = numbers_.find(name); kept != numbers_.end()) return kept->second;
    if (!protocol::can_name_an_array(name)) throw_no_such_name(path_, name);
    auto numbers = session.qel_numbers(name);
    if (numbers.empty()) {
        const auto& names = listed(session, protocol::kGetArrnams);
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw_no_such_name(path_, name);
    }
    return numbers_.emplace(std::string(name), std::move(numbers)).first->second;
}

std::vector<std::int32_t> FileState::qel_numbers(std::string_view name) {
    return guarded([&](client::Session& s) { return numbers_of(s, name); });
}

std::vector<NamedQelNumbers> FileState::all_qel_numbers() {
    return guarded([&](client::Session& s) {
        if (!all_numbers_) {
            all_numbers_ = s.all_qel_numbers();
            for (const auto& named : *all_numbers_)
                numbers_.insert_or_assign(named.name, named.qel_numbers);
        }
        return *all_numbers_;
    });
}

std::optional<ArrayInfo> FileState::info(std::int32_t number) {
    return guarded([&](client::Session& s) -> std::optional<ArrayInfo> {
        // Once the directory has been read it answers for every number, and a number missing from
        // it is final; until then the runner is asked about this one array.
        if (directory_) {
            const ArrayInfo* found = directory_entry(*directory_, number);
            if (found == nullptr) return std::nullopt;
            return *found;
        }
        const auto found = s.array_info(number);
        if (!found) return std::nullopt;
        const auto type = element_type(found->type);
        if (!type) throw client::ProtocolError("an element type code out of range");
        return ArrayInfo{*type, static_cast<std::size_t>(found->count)};
    });
}

std::vector<DirectoryEntry> FileState::directory() {
    return guarded([&](client::Session& s) { return directory_of(s); });
}

std::vector<Array> FileState::arrays(std::span<const std::int32_t> numbers) {
    return guarded([&](client::Session& s) { return arrays_of(s, numbers); });
}

std::vector<Array> FileState::ranges(std::span<const ArrayRange> ranges) {
    return guarded([&](client::Session& s) { return ranges_of(s, ranges); });
}

Array FileState::array(std::int32_t number) {
    return guarded([&](client::Session& s) { return pulled(s, number); });
}

Array FileState::array(std::string_view name, std::size_t step) {
    return guarded([&](client::Session& s) {
        return pulled(s, step_number(name, numbers_of(s, name), step));
    });
}

// Asks for one array and maps the segment the reply names. The type and count are checked before
// the mapping, so the size computed from them is positive: 100 doubles make a block of 800 bytes.
Array FileState::pulled(client::Session& session, std::int32_t number) {
    const auto reply = session.pull_reply(protocol::command(protocol::kPullArrayN, number));
    if (!reply) return not_pulled(session, number);
    const auto type = element_type(reply->type);
    if (!type || !is_delivered(*type) || reply->count <= 0) {
        // No Mapping takes over this segment, so it is removed here or it would stay in shared
        // memory. The name is tested first because it comes from the reply.
        if (protocol::is_object_name(reply->segment))
            bip::shared_memory_object::remove(reply->segment.c_str());
        throw client::ProtocolError("a pull reply without data: type " +
                                    std::to_string(reply->type) + ", count " +
                                    std::to_string(reply->count));
    }
    auto mapping = std::make_shared<const Mapping>(reply->segment);
    const auto size = static_cast<std::size_t>(reply->count);
    const auto bytes = mapping->block(reply->handle, size * element_size(*type));
    // `bytes` points into the mapped memory, not into the shared pointer, so moving the pointer
    // leaves it valid.
    return Array(std::move(mapping), bytes, *type, size, number);
}

// What a pull answered with "0" stands for: no such array, an empty one, or
// one that is not delivered.
Array FileState::not_pulled(client::Session& session, std::int32_t number) {
    const auto found = session.array_info(number);
    if (!found) throw_no_such_number(path_, number);
    const auto type = element_type(found->type);
    if (type && is_delivered(*type) && found->count == 0) return Array({}, {}, *type, 0, number);
    if (type && !is_delivered(*type)) throw_not_delivered(path_, number, *type, found->count);
    throw_not_read(path_, number, found->type, found->count);
}

void FileState::keep_library_lines() {
    if (!session_) return;
    const auto& lines = session_->library_lines();
    // Starts after the lines already kept: with 3 kept and 5 in the session, those at index 3 and
    // 4 are added, so repeated calls add no duplicates.
    for (std::size_t i = library_lines_.size(); i < lines.size(); ++i)
        library_lines_.push_back(utf8_text(lines[i]));
}

Damage FileState::damage() {
    auto beyond_end = guarded([this](client::Session& s) {
        if (!cut_off_) cut_off_ = s.cut_off_arrays();
        return *cut_off_;
    });
    return {std::move(beyond_end), library_refusals(library_lines())};
}

// The runner tells each array's type and count, never where its data lies.
DataRange FileState::data_range(std::int32_t) {
    return guarded(
        [this](client::Session&) -> DataRange { throw_in_process_only(path_, "data ranges"); });
}

std::endian FileState::byte_order() {
    return guarded(
        [this](client::Session&) -> std::endian { throw_in_process_only(path_, "byte order"); });
}

// Takes the lock itself instead of using guarded(), so the lines can still be read after a failure
// or a close. Being const, it adds the newer lines to a copy.
std::vector<std::string> FileState::library_lines() const {
    const std::lock_guard lock(mutex_);
    auto lines = library_lines_;
    if (session_) {
        const auto& newer = session_->library_lines();
        for (std::size_t i = lines.size(); i < newer.size(); ++i)
            lines.push_back(utf8_text(newer[i]));
    }
    return lines;
}

int FileState::close() {
    if (current_process() != owner_) {
        // The runner belongs to the parent: leave it (and this process's
        // copies of the pipes, closed when it ends) alone.
        [[maybe_unused]] auto* forgotten = session_.release();
        closed_ = true;
        return -1;
    }
    const std::lock_guard lock(mutex_);
    if (closed_) return exit_status_.value_or(-1);
    closed_ = true;
    keep_library_lines();
    // A runner whose replies were not all read (a failure or an interrupt
    // between a command and the end of its reply) ends; only one in step
    // goes back to the pool.
    const Ending ending = interrupted_                      ? Ending::at_once
                          : broken_ || !session_->in_step() ? Ending::after_failure
                                                            : Ending::clean;
    if (ending == Ending::clean && reuse_ && session_->process().running()) {
        RunnerPool::instance().give_back(std::move(session_));
        exit_status_ = 0;  // handed back in good order: as clean as an EXIT
        return 0;
    }
    exit_status_ = end_session(*session_, ending, options_.timeout);
    session_.reset();
    return exit_status_.value_or(-1);
}

bool FileState::closed() const {
    return closed_;
}

}  // namespace k7m::detail
