// The vocabulary of the runner's line protocol, the one place where its words
// are spelled: the runner answers with them and the client library speaks
// them. A client writes one command per line; the runner answers on its
// standard output (see the README's protocol section for every reply).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "qellib.hpp"
#include "qelutility_mod.h"

namespace k7m::protocol {

// Command words. A line is split at its first blank into the word and its
// argument; `CALL` takes one of the three query words as its argument.
inline constexpr std::string_view kInitialize = "INITIALIZE";
inline constexpr std::string_view kCall = "CALL";
inline constexpr std::string_view kGetProgram = "GET_PROGRAM";
inline constexpr std::string_view kGetTimestamp = "GET_TIMESTAMP";
inline constexpr std::string_view kGetMaxarrs = "GET_MAXARRS";
inline constexpr std::string_view kGetHeader = "GET_HEADER";
inline constexpr std::string_view kGetGeomnames = "GET_GEOMNAMES";
inline constexpr std::string_view kGetResnames = "GET_RESNAMES";
inline constexpr std::string_view kGetArrnams = "GET_ARRNAMS";
inline constexpr std::string_view kGetQelnums = "GET_QELNUMS";
inline constexpr std::string_view kPullArray = "PULL_ARRAY";
inline constexpr std::string_view kPullArrayN = "PULL_ARRAY_N";
inline constexpr std::string_view kExit = "EXIT";
// Extension for tools that list a file: reads the directory only.
inline constexpr std::string_view kGetArrinfo = "GET_ARRINFO";
// Extensions for reading many arrays at once; an original client never sends
// them. "GET_ARRDIR first last": the arrays the file holds among those QEL
// numbers, as a list of "number type count" items. "PULL_ARRAYS_N n1 n2 ...":
// those arrays in one segment (docs/protocol.md); an item may be a range of
// an array's elements instead (pull_item below).
inline constexpr std::string_view kGetArrdir = "GET_ARRDIR";
// "GET_ALLQELNUMS": the QEL numbers of every array name at once, as a list of
// "NAME n1 n2 ..." items: each name of GET_ARRNAMS that can name an array,
// once, in its order, with what GET_QELNUMS NAME lists.
inline constexpr std::string_view kGetAllQelnums = "GET_ALLQELNUMS";
inline constexpr std::string_view kPullArraysN = "PULL_ARRAYS_N";
// Extension for telling a damaged file: "GET_ARRCUT" lists the QEL numbers of
// the arrays whose data the file's directory places beyond the file's end.
inline constexpr std::string_view kGetArrcut = "GET_ARRCUT";
// Extension for a client that takes over a runner another conversation used:
// "MARK token" is answered at once by the same line, so that every line
// before it can be told to belong to that earlier conversation.
inline constexpr std::string_view kMark = "MARK";

// Status lines and fixed replies.
inline constexpr std::string_view kDone = "1";     // INITIALIZE, CALL, GET_ARRINFO found
inline constexpr std::string_view kNothing = "0";  // a pull or GET_ARRINFO without an array
inline constexpr std::string_view kPulled = "3";   // a pull that placed an array
inline constexpr std::string_view kFileNotFound = "File not found";  // before INITIALIZE's "1"
inline constexpr std::string_view kSegmentPrefix = "SHM_UUID: ";     // a pull's segment name
inline constexpr std::string_view kHandlePrefix = "ARHANDLE: ";      // the array's offset in it
// The one-line reply to an extension command that asks for more than one
// reply may carry, or whose arguments are not what it takes; a reason follows.
inline constexpr std::string_view kRefusedPrefix = "REFUSED: ";

// What one extension command may ask for: the QEL numbers of one directory
// listing, the arrays and bytes of one pull of many arrays.
inline constexpr std::int64_t kLongestDirectoryRange = 1'000'000;
inline constexpr std::size_t kMostArraysPerPull = 100'000;
inline constexpr std::uint64_t kMostBytesPerPull = std::uint64_t{1} << 30;
// In a segment of many arrays each one starts at a multiple of this, so that
// every element type can be read in place.
inline constexpr std::uint64_t kArrayAlignment = 8;
// The room an array of `bytes` takes in such a segment.
constexpr std::uint64_t aligned_size(std::uint64_t bytes) {
    return (bytes + kArrayAlignment - 1) / kArrayAlignment * kArrayAlignment;
}
// The offset of an array that a pull of many arrays did not place.
inline constexpr std::int64_t kNotPlaced = -1;

// The items of PULL_ARRAYS_N: a QEL number alone for the whole array, or
// "number:first:count" for `count` of its elements from element `first`
// (from 0). The reply's line for a range is the whole array's ("number type
// count offset", the array's own type and count), its offset that of the
// range's first element; a range that holds no element or ends beyond the
// array is not placed.
inline constexpr char kRangeSeparator = ':';
inline std::string pull_item(std::int32_t number) {
    return std::to_string(number);
}
inline std::string pull_item(std::int32_t number, std::uint64_t first, std::uint64_t count) {
    return std::to_string(number) + kRangeSeparator + std::to_string(first) + kRangeSeparator +
           std::to_string(count);
}

// INITIALIZE hands the library a path only when it can take it whole: the
// library opens at most kLongestResultPath bytes of a name and drops blanks
// at either end, so any other path would open (and answer about) another
// file. A NUL would end the path early.
inline constexpr std::size_t kLongestResultPath = qel::qellib::kLongestFileName;

constexpr bool library_takes_whole(std::string_view path) {
    return !path.empty() && path.size() <= kLongestResultPath &&
           path.find('\0') == std::string_view::npos && path.front() != ' ' && path.back() != ' ';
}

// The names the data manager can book: 1 to 8 characters, each printable and
// not a blank ('!' to '~'). Asking the library about any other text counts
// an error against every later lookup, so such a name is never handed on.
inline constexpr std::size_t kLongestArrayName = QEL_ARRAY_NAME_SLOT - 1;

constexpr bool can_name_an_array(std::string_view name) {
    if (name.empty() || name.size() > kLongestArrayName) return false;
    for (const char c : name)
        if (c < '!' || c > '~') return false;
    return true;
}

// Lists travel in batches of at most this many items: a batch followed by
// more is headed by the negated size, the last one by its item count.
inline constexpr std::int32_t kBatchSize = 100;
// How long the runner waits for the client's acknowledgement of a batch.
inline constexpr std::chrono::seconds kAcknowledgementWait{2};

// Names of the runner's objects in the shared folder: "K7M_" and the 36
// characters of a random version-4 UUID's text name the runner (its mutex and
// condition carry a suffix) and each of its segments.
inline constexpr std::string_view kNamePrefix = "K7M_";
inline constexpr std::size_t kUuidTextLength = 36;
inline constexpr std::size_t kNameLength = kNamePrefix.size() + kUuidTextLength;
inline constexpr std::string_view kMutexSuffix = "_mutex";
inline constexpr std::string_view kConditionSuffix = "_cond";

inline std::string mutex_name(std::string_view base) {
    return std::string(base) + std::string(kMutexSuffix);
}
inline std::string condition_name(std::string_view base) {
    return std::string(base) + std::string(kConditionSuffix);
}

// True for the 36 characters of a UUID's text: lower-case hexadecimal digits,
// hyphens at their four places.
constexpr bool is_uuid_text(std::string_view text) {
    if (text.size() != kUuidTextLength) return false;
    for (std::size_t i = 0; i < kUuidTextLength; ++i) {
        const char c = text[i];
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (hyphen_place ? c != '-' : !hex) return false;
    }
    return true;
}

// True for "K7M_" followed by a UUID's text: the form of a runner's base name
// and of its segment names, and the only names a client removes besides
// pending ones.
constexpr bool is_object_name(std::string_view name) {
    return name.starts_with(kNamePrefix) && is_uuid_text(name.substr(kNamePrefix.size()));
}

// Where a runner builds a segment before it names it in a reply (where the
// system allows renaming an object in use): "K7M_pending_", the runner's
// process id, "_" and the text of a UUID drawn for this segment alone. The
// random part keeps any other account from taking the name beforehand (the
// base name is visible to all); the process id lets the client of a runner
// that died meanwhile find what it left.
inline constexpr std::string_view kPendingPrefix = "K7M_pending_";
inline std::string pending_prefix(long long process_id) {
    return std::string(kPendingPrefix) + std::to_string(process_id) + "_";
}
inline std::string pending_name(long long process_id, std::string_view uuid_text) {
    return pending_prefix(process_id) + std::string(uuid_text);
}
inline bool is_pending_name_of(std::string_view name, long long process_id) {
    const std::string prefix = pending_prefix(process_id);
    return name.starts_with(prefix) && is_uuid_text(name.substr(prefix.size()));
}

// The shared folder, fixed at build time: every named object is a file in it.
inline constexpr std::string_view kSharedDirectory = K7M_SHARED_DIRECTORY;

// One command line: the word, then its arguments separated by blanks.
template <class... Arguments>
std::string command(std::string_view word, const Arguments&... arguments) {
    std::string line(word);
    const auto append = [&line](const auto& argument) {
        line += ' ';
        if constexpr (std::is_integral_v<std::decay_t<decltype(argument)>>)
            line += std::to_string(argument);
        else
            line += argument;
    };
    (append(arguments), ...);
    return line;
}

}  // namespace k7m::protocol
