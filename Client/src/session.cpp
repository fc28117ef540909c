/*
 * Drives one runner through its line protocol: a method writes a command with send() and reads the
 * reply line by line with next_line(). send() clears in_step_, and a method sets it again only
 * once the whole reply is read, so an exception part way leaves the session marked as out of step.
 * Lines that come before an expected marker are taken as the result library's own and kept in
 * library_lines_. initialize() has to succeed before any command whose reply is acknowledged,
 * since it creates the acknowledger. A RunnerGone from a write or a read passes through
 * runner_gone(), which cleans up after a runner that has ended.
 */
#include "session.hpp"

#include <algorithm>
#include <boost/interprocess/shared_memory_object.hpp>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>
#include <utility>

#include "client_error.hpp"
#include "protocol.hpp"

namespace k7m::client {

namespace bip = boost::interprocess;

namespace {

// How long a runner that closed its pipes or left its mutex may take to end.
constexpr std::chrono::seconds kEndingGrace{1};

// The whole text must be one decimal number that fits 64 bits: "-12" gives -12, while "", "+12",
// "12 " and "12 7" give no value. The parsers below rely on this to notice surplus fields.
std::optional<std::int64_t> whole_integer(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string after_prefix(const std::string& line, std::string_view prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of a long line
    // is not scanned.
    if (line.rfind(prefix, 0) != 0)
        throw ProtocolError("expected \"" + std::string(prefix) + "\", got: " + line);
    return line.substr(prefix.size());
}

// The line "type count" of a pull or array-information reply.
std::pair<std::int32_t, std::int32_t> type_and_count(std::string_view line) {
    const auto blank = line.find(' ');
    // Without a blank the whole line is read as the type and the count stays missing, which is
    // refused below. "5 100" gives type 5 and count 100; "5 100 7" fails because "100 7" is not
    // one number.
    const auto type = whole_integer(line.substr(0, blank));
    const auto count =
        blank == std::string_view::npos ? std::nullopt : whole_integer(line.substr(blank + 1));
    if (!type || !count || *type < INT32_MIN || *type > INT32_MAX || *count < 0 ||
        *count > INT32_MAX)
        throw ProtocolError("not a type and count: " + std::string(line));
    return {static_cast<std::int32_t>(*type), static_cast<std::int32_t>(*count)};
}

// The numbers of a "number type count" or "number type count offset" line.
std::vector<std::int64_t> numbers_of_line(std::string_view text, std::size_t expected) {
    std::vector<std::int64_t> numbers;
    std::string_view line = text;
    // Reads at most one number more than expected, enough to detect a line that is too long
    // without collecting all of it. With 3 expected, "7 5 100 9" yields four numbers and is
    // refused; "7 x 100" stops at "x" with text left over and is refused too.
    while (!line.empty() && numbers.size() <= expected) {
        const auto blank = line.find(' ');
        const auto value = whole_integer(line.substr(0, blank));
        if (!value) break;
        numbers.push_back(*value);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    if (numbers.size() != expected || !line.empty())
        throw ProtocolError("not a directory line: " + std::string(text));
    return numbers;
}

DirectoryItem directory_item(std::string_view line, bool with_offset) {
    const auto n = numbers_of_line(line, with_offset ? 4 : 3);
    // Checked before the casts below, which would otherwise change a number too large for 32 bits
    // silently. The offset keeps its 64 bits, and is 0 for a line that carries none.
    const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(n[0]) || !fits(n[1]) || n[2] < 0 || n[2] > INT32_MAX)
        throw ProtocolError("a directory line out of range: " + std::string(line));
    return {static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
            static_cast<std::int32_t>(n[2]), with_offset ? n[3] : 0};
}

// A token no reply of the runner's can hold by chance: 128 random bits.
std::string fresh_token() {
    std::random_device source;
    std::string token;
    for (int word = 0; word < 4; ++word) {
        // Eight hexadecimal digits and the closing null. The padding to eight makes four words a
        // token of 32 characters, whatever their values.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(source()));
        token += digits;
    }
    return token;
}

// Callers test a line with this before they file it among the library's lines; otherwise they
// would go on waiting for a marker after a refusal.
void throw_if_refused(const std::string& line) {
    if (line.starts_with(protocol::kRefusedPrefix))
        throw ProtocolError("the runner refused: " + line.substr(protocol::kRefusedPrefix.size()));
}

}  // namespace

// The runner is started in the initializer list with the library as its only argument. No command
// is sent yet, so a failure to start it leaves nothing to undo here.
Session::Session(const std::string& runner, const std::string& library, Options options)
    : runner_(runner),
      library_(library),
      options_(std::move(options)),
      process_(runner, {library}) {
    runner_objects_.runner(static_cast<long long>(process_.pid()));
    process_.set_interrupt_check(options_.check_interrupt);
}

// Readies a kept session for its next user. The new interrupt check replaces the former user's,
// which must not be called any more. used_ stays set, so the next initialize() sends a MARK first.
void Session::prepare(Options options) {
    options_ = std::move(options);
    process_.set_interrupt_check(options_.check_interrupt);
    library_lines_.clear();
}

Session::Session(const std::string& runner, const std::string& library)
    : Session(runner, library, Options{}) {}

// exit() sets exited_ before it does anything that can fail, so an exit that threw is not tried a
// second time here.
Session::~Session() {
    if (exited_) return;
    try {
        exit();
    } catch (const std::exception&) {
        // The process object still ends the runner.
    }
}

// Does not return. The named objects are removed only if the process ends within the grace, as a
// runner still alive may be using them. The wait runs the interrupt check, so Interrupted can
// leave here in place of `gone`.
void Session::runner_gone(const RunnerGone& gone) {
    if (process_.wait_exit(kEndingGrace)) runner_objects_.remove();
    throw gone;
}

void Session::send(std::string_view line) {
    used_ = true;
    // Cleared before the write, so that a command written only in part also counts as out of step.
    in_step_ = false;
    try {
        process_.send_line(line);
    } catch (const RunnerGone& gone) {
        runner_gone(gone);
    }
}

std::string Session::next_line() {
    return next_line(options_.reply_timeout);
}

std::string Session::next_line(std::chrono::milliseconds timeout) {
    try {
        auto line = process_.read_line(timeout);
        if (line) return *line;
        // Nothing more can come from it. A runner that still reads commands
        // goes when its input ends, instead of being waited for in vain.
        process_.close_input();
        // Caught just below, so an ended output and a reply that is late are both handled by
        // runner_gone().
        throw RunnerGone("the runner ended its output");
    } catch (const RunnerGone& gone) {
        runner_gone(gone);
    }
}

// Drops every line up to the echo of `mark`.
void Session::skip_to(const std::string& mark) {
    // A quarter of the reply timeout, capped: with a timeout of 8 s the echo may take 2 s, or less
    // if the cap is lower. The limit covers all the skipped lines together, not each one.
    const auto wait =
        std::min<std::chrono::milliseconds>(options_.reply_timeout / 4, kLongestMarkWait);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline the wait is 0: lines already in the buffer are still looked through,
        // then read_line() throws RunnerGone.
        if (next_line(std::max(left, std::chrono::milliseconds(0))) == mark) return;
    }
}

// Skips the library's own lines up to `marker` and returns the line after it.
std::string Session::line_after(std::string_view marker) {
    for (std::string line = next_line(); line != marker; line = next_line())
        library_lines_.push_back(line);
    // Returned as it stands, so an answer that happens to read like the marker is still taken as
    // the answer.
    return next_line();
}

InitializeReply Session::initialize(const std::string& result_path,
                                    std::span<const std::string_view> calls) {
    std::string mark;
    // A runner that has had no command yet has no old replies to skip. The mark is the whole
    // command line, since skip_to() compares whole lines with the echo.
    if (used_) {
        mark = protocol::command(protocol::kMark, fresh_token());
        send(mark);
    }
    // All commands are written before the first reply is read, which saves a round trip for each
    // call. The replies are then read in the same order: the echo of the mark, the lines of
    // INITIALIZE up to DONE, the base name, and one answer per call.
    send(protocol::command(protocol::kInitialize, result_path));
    for (const auto what : calls) send(protocol::command(protocol::kCall, what));
    if (!mark.empty()) skip_to(mark);
    InitializeReply reply;
    // A file not found does not end the reply: DONE, the base name and the answers to the calls
    // are still read, or they would be taken for the reply to a later command.
    for (std::string line = next_line(); line != protocol::kDone; line = next_line()) {
        if (line == protocol::kFileNotFound)
            reply.file_found = false;
        else
            reply.library_lines.push_back(line);
    }
    library_lines_.insert(library_lines_.end(), reply.library_lines.begin(),
                          reply.library_lines.end());
    reply.base_name = next_line();
    if (!protocol::is_object_name(reply.base_name))
        throw ProtocolError("not a runner name: " + reply.base_name);
    // Only a name that passed the check gets here, since objects are later removed by it.
    runner_objects_.name(reply.base_name);
    // Assignment alone would construct the new acknowledger while the old one still exists; this
    // ends the old one first.
    acknowledger_.reset();
    acknowledger_ = std::make_unique<Acknowledger>(reply.base_name);
    for (std::size_t i = 0; i < calls.size(); ++i)
        reply.answers.push_back(line_after(protocol::kDone));
    in_step_ = true;
    return reply;
}

std::string Session::call(std::string_view what) {
    send(protocol::command(protocol::kCall, what));
    auto value = line_after(protocol::kDone);
    in_step_ = true;
    return value;
}

void Session::acknowledge() {
    // Also the case after exit(), which drops the acknowledger.
    if (!acknowledger_) throw ClientError("no result file opened: nothing to acknowledge with");
    try {
        acknowledger_->acknowledge(process_, options_.reply_timeout);
    } catch (const RunnerGone& gone) {
        runner_gone(gone);
    }
}

// Reads a reply sent in blocks, each a count followed by that many lines. A negative count
// announces a further block: "-2", a, b, "1", c gives the three items a, b, c. A count of 0 ends
// the list with nothing added.
std::vector<std::string> Session::list(std::string_view command_line) {
    send(command_line);
    std::vector<std::string> items;
    for (;;) {
        std::string line = next_line();
        const auto head = whole_integer(line);
        if (!head) {
            throw_if_refused(line);
            library_lines_.push_back(line);
            continue;
        }
        const std::int64_t count = *head < 0 ? -*head : *head;
        for (std::int64_t i = 0; i < count; ++i) items.push_back(next_line());
        // Due after each block, the last and an empty one included; the example above takes two.
        acknowledge();
        if (*head >= 0) {
            in_step_ = true;
            return items;
        }
    }
}

std::vector<std::int32_t> Session::listed_numbers(std::string_view command_line) {
    std::vector<std::int32_t> numbers;
    // list() has read the whole reply before the first item is parsed, so a bad item throws
    // without leaving lines unread.
    for (const auto& item : list(command_line)) {
        const auto value = whole_integer(item);
        if (!value) throw ProtocolError("not a QEL number: " + item);
        numbers.push_back(static_cast<std::int32_t>(*value));
    }
    return numbers;
}

std::vector<std::int32_t> Session::qel_numbers(std::string_view name) {
    return listed_numbers(protocol::command(protocol::kGetQelnums, name));
}

std::vector<std::int32_t> Session::cut_off_arrays() {
    return listed_numbers(protocol::kGetArrcut);
}

std::vector<NamedQelNumbers> Session::all_qel_numbers() {
    std::vector<NamedQelNumbers> all;
    for (const auto& item : list(protocol::kGetAllQelnums)) {
        NamedQelNumbers named;
        std::string_view rest(item);
        // An item is a name and its numbers, separated by single blanks: "abc 3 17" gives abc with
        // 3 and 17, and "abc" alone gives an empty list. Two blanks in a row leave an empty piece,
        // which is no number and is refused.
        const auto blank = rest.find(' ');
        named.name = std::string(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        while (!rest.empty()) {
            const auto end = rest.find(' ');
            const auto value = whole_integer(rest.substr(0, end));
            if (!value || *value < INT32_MIN || *value > INT32_MAX)
                throw ProtocolError("not a name and QEL numbers: " + item);
            named.qel_numbers.push_back(static_cast<std::int32_t>(*value));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        if (!protocol::can_name_an_array(named.name))
            throw ProtocolError("not a name and QEL numbers: " + item);
        all.push_back(std::move(named));
    }
    return all;
}

// No value means the runner had nothing to pull. Otherwise the caller takes over the segment named
// in the reply and has to map or remove it.
std::optional<PullReply> Session::pull_reply(std::string_view command_line) {
    send(command_line);
    std::string status = next_line();
    for (; status != protocol::kNothing && status != protocol::kPulled; status = next_line())
        library_lines_.push_back(status);
    if (status == protocol::kNothing) {
        in_step_ = true;
        return std::nullopt;
    }
    PullReply reply;
    std::tie(reply.type, reply.count) = type_and_count(next_line());
    reply.segment = after_prefix(next_line(), protocol::kSegmentPrefix);
    // The segment's name is known from here on, so a failure has to remove it. The name is checked
    // first, so that a garbled line is not used to remove anything.
    try {
        const auto handle = whole_integer(after_prefix(next_line(), protocol::kHandlePrefix));
        if (!handle) throw ProtocolError("not a handle");
        reply.handle = *handle;
    } catch (const ClientError&) {
        // Nobody would ever map the segment this reply named.
        if (protocol::is_object_name(reply.segment))
            bip::shared_memory_object::remove(reply.segment.c_str());
        throw;
    }
    in_step_ = true;
    return reply;
}

std::optional<ArrayInfo> Session::array_info(std::int32_t number) {
    send(protocol::command(protocol::kGetArrinfo, number));
    std::string status = next_line();
    for (; status != protocol::kNothing && status != protocol::kDone; status = next_line())
        library_lines_.push_back(status);
    if (status == protocol::kNothing) {
        in_step_ = true;
        return std::nullopt;
    }
    // Only a type and count follow DONE: no segment is involved and nothing is acknowledged.
    const auto [type, count] = type_and_count(next_line());
    in_step_ = true;
    return ArrayInfo{type, count};
}

std::vector<DirectoryItem> Session::directory(std::int32_t first, std::int32_t last) {
    std::vector<DirectoryItem> items;
    for (const auto& line : list(protocol::command(protocol::kGetArrdir, first, last)))
        items.push_back(directory_item(line, false));
    return items;
}

std::optional<ManyPullReply> Session::pull_many(const std::vector<std::int32_t>& numbers) {
    std::vector<std::string> items;
    items.reserve(numbers.size());
    for (const std::int32_t number : numbers) items.push_back(protocol::pull_item(number));
    return pull_items(items);
}

// After DONE the item lines follow at once and the segment stays empty; after PULLED its name
// comes first. Three items answered with PULLED thus take five lines: the status, the segment and
// three of four numbers each. No count is sent, so the number of lines read is that of the items
// asked for.
std::optional<ManyPullReply> Session::pull_items(const std::vector<std::string>& items) {
    std::string command_line(protocol::kPullArraysN);
    for (const std::string& item : items) command_line += " " + item;
    send(command_line);
    std::string status = next_line();
    for (; status != protocol::kNothing && status != protocol::kDone && status != protocol::kPulled;
         status = next_line()) {
        throw_if_refused(status);
        library_lines_.push_back(status);
    }
    if (status == protocol::kNothing) {
        in_step_ = true;
        return std::nullopt;
    }
    ManyPullReply reply;
    if (status == protocol::kPulled)
        reply.segment = after_prefix(next_line(), protocol::kSegmentPrefix);
    try {
        for (std::size_t i = 0; i < items.size(); ++i)
            reply.items.push_back(directory_item(next_line(), true));
    } catch (const ClientError&) {
        // Nobody would ever map the segment this reply named.
        if (protocol::is_object_name(reply.segment))
            bip::shared_memory_object::remove(reply.segment.c_str());
        // Item lines may still be unread, and in_step_ is still false to show it.
        throw;
    }
    in_step_ = true;
    return reply;
}

int Session::exit() {
    // Set first, so that the destructor does not send EXIT again if anything below throws.
    exited_ = true;
    acknowledger_.reset();
    send(protocol::kExit);
    const auto status = process_.wait_exit(options_.reply_timeout);
    // Thrown without runner_gone(): the full timeout has already been waited, and the names of a
    // runner still alive are left alone.
    if (!status) throw RunnerGone("the runner did not end after EXIT");
    runner_objects_.remove();  // a runner that died instead of ending could not
    return *status;
}

}  // namespace k7m::client
