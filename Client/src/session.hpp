// A conversation with one runner at the level of the protocol: commands,
// replies and acknowledged list batches; a pull's reply names the segment
// that holds the array. The library's File is built on it; the runner's
// tests use it to speak the protocol directly (tests/support/SegmentPulls
// copies pulled arrays out of their segments for them). Not installed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acknowledger.hpp"
#include "client_error.hpp"
#include "k7m/file.hpp"
#include "runner_objects.hpp"
#include "runner_process.hpp"

namespace k7m::client {

struct InitializeReply {
    bool file_found = true;
    std::string base_name;                   // names the runner's mutex and condition
    std::vector<std::string> library_lines;  // the library's own lines before the reply
    std::vector<std::string> answers;        // of the calls sent with it, in their order
};

struct PullReply {
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::string segment;
    std::int64_t handle = 0;
};

// What GET_ARRINFO tells of an array without reading it.
struct ArrayInfo {
    std::int32_t type = 0;   // element type code, 1 to 5
    std::int32_t count = 0;  // number of elements
};

// One array of a directory listing or of a pull of many arrays.
struct DirectoryItem {
    std::int32_t number = 0;
    std::int32_t type = 0;    // element type code; 0 in a pull for an array the file lacks
    std::int32_t count = 0;   // number of elements
    std::int64_t offset = 0;  // in a pull: its offset in the segment, or protocol::kNotPlaced
};

// The reply to a pull of many arrays: the segment (empty when none was
// placed) and one item per number asked for, in order.
struct ManyPullReply {
    std::string segment;
    std::vector<DirectoryItem> items;
};

// When the runner turns out to be gone (RunnerGone with the process ended,
// whatever ended it), the session removes the runner's mutex and condition.
class Session {
  public:
    static constexpr std::chrono::seconds kLongestMarkWait{2};

    struct Options {
        std::chrono::milliseconds reply_timeout{30000};
        // Called between slices of every wait; may throw (see RunnerProcess).
        std::function<void()> check_interrupt;
    };

    // Starts `runner` with `library` as its argument.
    Session(const std::string& runner, const std::string& library, Options options);
    const std::string& runner() const { return runner_; }
    const std::string& library() const { return library_; }
    // Readies a session between files for its next one: its waits take
    // `options`, and the library's lines of the file before are forgotten.
    void prepare(Options options);
    Session(const std::string& runner, const std::string& library);
    ~Session();

    // INITIALIZE, then `CALL what` for each of `calls` sent before any reply
    // is read, so that they cost one round trip; the calls' value lines go
    // to the reply's answers. The runner answers a call after a file it could
    // not open as for an empty file, so every reply is read either way. On a
    // runner that served commands before, a MARK with a token drawn for this
    // open goes first, and every line before its echo is dropped: a reply
    // left from an earlier conversation can never pass for this one. The
    // echo must come within a quarter of the reply timeout (at most
    // kLongestMarkWait): an idle runner answers it at once.
    InitializeReply initialize(const std::string& result_path,
                               std::span<const std::string_view> calls = {});

    // The value line of `CALL what` (protocol::kGetProgram, kGetTimestamp, kGetMaxarrs).
    std::string call(std::string_view what);

    // The items of a list command (protocol::kGetHeader, kGetGeomnames,
    // kGetResnames, kGetArrnams, or a kGetQelnums command line), each batch
    // acknowledged; items as the wire gives them (a text with a line feed
    // inside arrives as two items).
    std::vector<std::string> list(std::string_view command_line);
    std::vector<std::int32_t> qel_numbers(std::string_view name);
    // The QEL numbers of the arrays whose data the file's directory places
    // beyond the file's end (protocol::kGetArrcut).
    std::vector<std::int32_t> cut_off_arrays();
    // GET_ALLQELNUMS: every array name's QEL numbers, in one list.
    std::vector<NamedQelNumbers> all_qel_numbers();

    // The reply to a pull command line; no value for the reply "0". A reply
    // that breaks off after naming its segment has the segment removed.
    std::optional<PullReply> pull_reply(std::string_view command_line);

    // Type code and count of the array with QEL number `number`, read from the
    // file's directory only; no value when the file holds no such array.
    std::optional<ArrayInfo> array_info(std::int32_t number);

    // The arrays among QEL numbers first ... last (at most
    // protocol::kLongestDirectoryRange of them), from the directory alone.
    std::vector<DirectoryItem> directory(std::int32_t first, std::int32_t last);

    // Places the arrays `numbers` (at most protocol::kMostArraysPerPull, at
    // most protocol::kMostBytesPerPull together) in one segment; no value
    // when the runner has no file to read them from.
    std::optional<ManyPullReply> pull_many(const std::vector<std::int32_t>& numbers);
    // The same for items of protocol::pull_item: whole arrays or ranges of
    // their elements, with the same limits (a range counts its own bytes).
    std::optional<ManyPullReply> pull_items(const std::vector<std::string>& items);

    // Acknowledges one list batch read through process(): lock, notify, unlock.
    void acknowledge();

    // Sends EXIT and returns the runner's exit status.
    int exit();

    // Whether every reply to the commands sent so far was read: false from a
    // command's sending until its whole reply (and each acknowledgement it
    // needs) is taken, and for good when a failure comes in between. Only a
    // session in step may serve another File.
    bool in_step() const { return in_step_; }
    // Whether the runner's mutex and condition still open by name.
    bool objects_present() const { return runner_objects_.present(); }
    // Removes the runner's mutex and condition; only once it has ended.
    void remove_runner_objects() { runner_objects_.remove(); }

    RunnerProcess& process() { return process_; }
    // Lines the library printed among the replies, in order.
    const std::vector<std::string>& library_lines() const { return library_lines_; }

  private:
    void send(std::string_view line);
    std::string next_line();
    std::string next_line(std::chrono::milliseconds timeout);
    void skip_to(const std::string& mark);
    [[noreturn]] void runner_gone(const RunnerGone& gone);
    std::string line_after(std::string_view marker);
    std::vector<std::int32_t> listed_numbers(std::string_view command_line);

    std::string runner_;
    std::string library_;
    Options options_;
    RunnerObjects runner_objects_;  // goes after the process, which ends the runner
    RunnerProcess process_;
    std::unique_ptr<Acknowledger> acknowledger_;
    std::vector<std::string> library_lines_;
    bool exited_ = false;
    bool used_ = false;  // a command was sent
    bool in_step_ = true;
};

}  // namespace k7m::client
