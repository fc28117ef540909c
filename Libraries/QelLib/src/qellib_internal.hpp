// The library's internal routines and its one state object. Used inside the
// library, by writers that build QEL files through the library's own write
// path (allocation, FFILE, history) and by tests that look at the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "qellib.hpp"

namespace qel::qellib {

inline constexpr int kRunningSystem = 14;
inline constexpr int kVersion = 2;
inline constexpr int kRevision = 1;
inline constexpr int kPageWords = 256;  // one directory page: 2 records, 64 entries
inline constexpr int kEntriesPerPage = 64;
inline constexpr int kPageBuffers = 10;
// Value of message 1064 when a numeric header field holds anything but digits,
// blanks and a sign. Chosen above every errno value so it cannot be mistaken
// for a file-system code.
inline constexpr int kDecodeErrorCode = 5001;

// Which date stamps the next header write-back sets (the read stamp, the
// write stamp or both). A write-back moves a pending state to its stamped
// one (pending - 3), which the next transfer makes pending again.
enum History : int {
    kHistoryNone = 0,          // no array transferred since the file was opened
    kHistoryReadStamped = 1,   // read stamp written, nothing pending
    kHistoryWriteStamped = 2,  // write stamp written, nothing pending
    kHistoryBothStamped = 3,   // both written, nothing pending
    kHistoryReadPending = 4,   // read stamp due
    kHistoryWritePending = 5,  // write stamp due
    kHistoryBothPending = 6,   // both due
};
inline constexpr int kHistoryStampedOffset = kHistoryReadPending - kHistoryReadStamped;

// Access code of an open file: kReadAccess when its read lock key is 0, plus
// kWriteAccess when its write lock key is 0.
inline constexpr int kReadAccess = 1;
inline constexpr int kWriteAccess = 2;

// The block transfer's own failure codes (negated in its `ierr`); they are
// reported as messages 1041 ... 1045.
inline constexpr int kFfileBadUnit = 991;
inline constexpr int kFfileBadOperation = 992;
inline constexpr int kFfileBadAddress = 993;
inline constexpr int kFfileBadCount = 995;

// Transfer operation codes.
enum Operation : int { kAllocate = 0, kWrite = 1, kRead = 2, kInquire = 3 };

struct PageBuffer {
    int page = 0;  // 0 = none
    int age = 10;  // 1 = most recently used ... 10 = oldest or empty
    bool modified = false;
    std::array<std::int32_t, kPageWords> words{};
};

struct Slot {
    int unit = 0;                // 0 free, -u reserved, +u open and usable
    int access = 0;              // 1 if the read lock key is 0, plus 2 if the write lock key is 0
    int history = kHistoryNone;  // which stamps the header still has to receive
    // The header's numbers, as decoded when the file was opened or created.
    int mfpadr = 0;       // file address of the first directory (MFP) record
    int mfpmax = 0;       // maximum number of arrays, the directory's size
    int mfpcur = 0;       // highest array number allocated so far
    int mfpnxt = 0;       // next free file address, where the next array goes
    int reallocated = 0;  // blocks reallocated: carried, never interpreted
    int consistency = 0;  // consistency flag: carried, never interpreted
    int mfplen = 0;       // length of the directory area in records
    std::string open_stamp = std::string(16, ' ');  // when this process opened the file
    std::array<char, kHeaderChars> header{};
    int format = 0;  // storage-format code of the file
    std::array<PageBuffer, kPageBuffers> pages{};
};

// The selection of the last operation; printed in message context lines.
struct Request {
    int slot = 0;    // 1-based slot index, 0 = none
    int page = 0;    // page number
    int buffer = 0;  // 1-based page-buffer index, 0 = none
    int array = 0;
    int entry = 0;  // 1-based entry index within the page
    int address = 0;
    int type = 0;
    int allocated = 0;
    int stored = 0;
};

// The last date text QLDATE made: working out the local time costs more than
// the rest of a message, so the text of one second is made once.
struct DateText {
    std::time_t second = -1;
    int mode = 0;
    std::size_t length = 0;
    std::string text;
};

struct LibraryState {
    OutputTable units{};  // [output-1][severity-1]
    int write_counter = 0;
    std::array<Slot, kMaxOpenFiles> slots{};
    Request current;
    DateText date;
};

// QELLIB's state (silent output until QELINI): the process's one, or the one
// of the set installed on the calling thread (module_states.hpp).
LibraryState& state();

// The current slot, or null when none is selected.
Slot* current_slot();

// --- Messages -----------------------------------------------------------------
struct MessageText {
    std::string text;  // 70 characters
    int severity = 3;
    int context = 0;
};
// Text, severity and context level of message `number`.
MessageText QLMTXT(int number);
// Reports message |ierr| under `routine` on the units of its severity (header,
// context and text lines, <I> and <A> replaced by `value` and `text`); leaves
// ierr negative for errors, positive for information and warnings.
void QLREPT(int& ierr, std::string_view routine, int label, int value, std::string_view text);
// The "*** Error return from <routine>" line of a routine passing a failure on.
void QLTRAC(std::string_view routine);
// Reports a failed block transfer: its own codes as the FFILE messages, a
// file-system code as "cannot read" or "cannot write" by `operation`.
void QLIOER(int& ierr, std::string_view routine, int label, int operation);
// The context line of a report at `context` level 1 ... 4 (as printed).
std::string context_line(int severity, int context, int number);
// Mode 1: "YYYYMMDDbbHHMMSS"; mode 2: "YY-MM-DD HH:MM:SS"; blank-padded or cut to `length`.
std::string QLDATE(int mode, std::size_t length);

// --- Storage formats ----------------------------------------------------------
// The 40-character name of a computer system (blank for codes without a name).
std::string system_name(int code);
// Whether data of a file of `file_format` is byte-reversed when read.
bool swaps_bytes(int file_format);
// Byte-order conversion of `count` elements in `data` from `file_format` to the
// running system's (tags "IN", "RE", "CO", "DP"; others only check the pair).
void QLCNVD(std::span<std::byte> data, std::int64_t count, std::string_view tag, int file_format,
            int& ierr);
// Reverses the bytes of `count` elements of `size` bytes in place: 0, or -1 for
// a negative count (or one the data cannot hold), -2 for a size outside 2 ... 8.
int swap_elements(std::span<std::byte> data, std::int64_t count, int size);

// --- Files --------------------------------------------------------------------
// Advances a file address over `words` words (0 leaves it unchanged).
std::int64_t advance(std::int64_t address, std::int64_t words);
// Block transfer: operation 0 advances `address` only; 1 writes, 2 reads
// `words` words from / into `buffer` starting at record `address`. `ierr` is
// 0, -991 ... -995, or the negated file-system code. A word count larger than
// `buffer` holds is refused like a negative one (-995).
void FFILE(int unit, int operation, int& address, std::span<std::byte> buffer, std::int64_t words,
           int& ierr);
// The file name used: `name` without surrounding blanks, or "qelNNN.qel" after
// the unit when it is blank.
void QLFNAM(std::string_view name, int unit, std::string& normalised);
// Connects the file to `unit` with status "OLD", "NEW" or "UNKNOWN" and
// reserves a table slot for it (held as -unit until initialised).
void QLFIOP(const std::string& name, int unit, std::string_view status, int& ierr);
// Initialises a reserved slot from an existing file: reads and checks the
// header, checks the storage format, converts a version-0 directory.
void QLIOLD(int unit, int& ierr);
// Initialises a reserved slot as a new, empty file with room for `max_arrays`.
void QLINEW(int unit, int max_arrays, int& ierr);
// Reads the header (records 1-2) of the current file into its slot.
void QLGKEY(int& ierr);
// Writes the header of the current file back, with the stamps its history asks for.
void QLPKEY(int& ierr);
// Writes every modified directory page of the current file back.
void QLPMFP(int& ierr);
// Makes the file open on `unit` the current one (1022 when none is).
void QLFINO(int unit, int& ierr);
// Refuses writing to a file whose storage format is not the running system's.
void QLCHKW(int& ierr);
// Brings a version-0 file's directory up to date in place (see header.cpp).
void QLCVER(int& ierr);

// --- Directory ----------------------------------------------------------------
// Finds and checks the entry of array `number` for `operation`; allocation
// (operations 0 and 1 of an unallocated array) books space at MFPNXT.
void QLFNFP(int unit, int number, int type, int n, int operation, int& ierr);
// Selects the entry of array `number` in the page cache, loading its page
// into the least recently used buffer when it is not there.
void QLMFPB(int number, int& ierr);
// Loads the selected page into the selected buffer, writing back what the
// buffer held first when it was modified.
void QLSMFP(int& ierr);
// Allocates array `number` at MFPNXT: its entry gets the address, type and
// counts, and MFPNXT and MFPCUR move on.
void QLALL(int unit, int number, int type, int n, int stored, int& ierr);
// History state after an array transfer (operation 2 read, 0/1 write or allocation).
void QLHIST(int operation);

}  // namespace qel::qellib
