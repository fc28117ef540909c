// The library's internal routines and its one state object. Used inside the
// library, by writers that build QEL files through the library's own write
// path (allocation, FFILE, history) and by tests that look at the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qellib.hpp"

namespace qel::qellib {

inline constexpr int kRunningSystem = 14;
inline constexpr int kVersion = 2;
inline constexpr int kRevision = 1;
inline constexpr int kWordsPerRecord = 128;
inline constexpr int kPageWords = 256;  // one directory page: 2 records, 64 entries
inline constexpr int kEntriesPerPage = 64;
inline constexpr int kPageBuffers = 10;
// Value of message 1064 when a numeric header field holds anything but digits,
// blanks and a sign. Chosen above every errno value so it cannot be mistaken
// for a file-system code.
inline constexpr int kDecodeErrorCode = 5001;

// Transfer operation codes.
enum Operation : int { kAllocate = 0, kWrite = 1, kRead = 2, kInquire = 3 };

struct PageBuffer {
    int page = 0;  // 0 = none
    int age = 10;  // 1 = most recently used ... 10 = oldest or empty
    bool modified = false;
    std::array<std::int32_t, kPageWords> words{};
};

struct Slot {
    int unit = 0;     // 0 free, -u reserved, +u open and usable
    int access = 0;   // 1 if the read lock key is 0, plus 2 if the write lock key is 0
    int history = 0;  // 0 ... 6, which stamps the header still has to receive
    int mfpadr = 0;
    int mfpmax = 0;
    int mfpcur = 0;
    int mfpnxt = 0;
    int reallocated = 0;
    int consistency = 0;
    int mfplen = 0;
    std::string open_stamp = std::string(16, ' ');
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

struct LibraryState {
    OutputTable units{};  // [output-1][severity-1]
    int write_counter = 0;
    std::array<Slot, kMaxOpenFiles> slots{};
    Request current;
};

// The process's one QELLIB state (silent output until QELINI).
LibraryState& state();

// The current slot, or null when none is selected.
Slot* current_slot();

// --- Messages -----------------------------------------------------------------
struct MessageText {
    std::string text;  // 70 characters
    int severity = 3;
    int context = 0;
};
MessageText QLMTXT(int number);
void QLREPT(int& ierr, std::string_view routine, int label, int value, std::string_view text);
void QLTRAC(std::string_view routine);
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
void QLFNAM(std::string_view name, int unit, std::string& normalised);
void QLFIOP(const std::string& name, int unit, std::string_view status, int& ierr);
void QLIOLD(int unit, int& ierr);
void QLINEW(int unit, int max_arrays, int& ierr);
void QLGKEY(int& ierr);
void QLPKEY(int& ierr);
void QLPMFP(int& ierr);
void QLFINO(int unit, int& ierr);
void QLCHKW(int& ierr);
void QLCVER(int& ierr);

// --- Directory ----------------------------------------------------------------
// Finds and checks the entry of array `number` for `operation`; allocation
// (operations 0 and 1 of an unallocated array) books space at MFPNXT.
void QLFNFP(int unit, int number, int type, int n, int operation, int& ierr);
void QLMFPB(int number, int& ierr);
void QLSMFP(int& ierr);
void QLALL(int unit, int number, int type, int n, int stored, int& ierr);
// History state after an array transfer (operation 2 read, 0/1 write or allocation).
void QLHIST(int operation);
// Bytes per element of a type code, 0 for an unknown code.
int element_size(int type);

}  // namespace qel::qellib
