// QELLIB: the QEL file library. Opens, creates, updates and closes QEL files
// (direct-access files of 512-byte records holding numbered arrays), reads
// arrays through a cached directory and reports numbered messages.
//
// Every operation returns its result in `ierr`: 0 on success, a positive
// message number after an information or warning message, and the negative
// message number after an error. Files are named by their unit (1 ... 99).
// Not re-entrant: one thread at a time.
#pragma once

#include <qelutility_mod.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel::qellib {

// Units of addressing: a word is 4 bytes, a record 128 words; a file address
// is a record number from 1.
inline constexpr int kWordBytes = 4;
inline constexpr int kWordsPerRecord = 128;
inline constexpr int kRecordBytes = kWordBytes * kWordsPerRecord;

// The first byte of file address `address`.
constexpr std::int64_t address_offset(std::int64_t address) {
    return (address - 1) * kRecordBytes;
}

inline constexpr int kMaxOpenFiles = 10;
inline constexpr int kNoValueInt = -12345;  // shown as "<UNKNOWN>"
inline constexpr std::string_view kNoValueText = "*DUMMY*";
inline constexpr int kHeaderChars = 1024;
// A file is opened under at most this many leading bytes of its name.
inline constexpr int kLongestFileName = 255;

// Element type codes of QEL arrays, by their names in the file library. The
// codes and their sizes (qel_element_bytes) are defined once, in the module's
// public header, which every layer shares.
enum ElementType : int {
    kInteger = QEL_TYPE_INTEGER,
    kReal = QEL_TYPE_REAL,
    kDouble = QEL_TYPE_DOUBLE,
    kComplex = QEL_TYPE_COMPLEX,
    kCharacter = QEL_TYPE_CHARACTER
};

// A field of the 1024-character header (the CHKEY): its first character
// (1-based) and width. Numbers are decimal, right-aligned, blank-padded.
struct HeaderField {
    int first;
    int width;
    constexpr int last() const { return first + width - 1; }
};

namespace header {
inline constexpr HeaderField kFileId{1, 8};        // "QELLIB  "
inline constexpr HeaderField kVersion{9, 4};       // library version of the writer
inline constexpr HeaderField kRevision{13, 4};     // library revision of the writer
inline constexpr HeaderField kSystemName{17, 40};  // computer system of the writer
inline constexpr HeaderField kFormat{57, 4};       // storage-format code of the writer
inline constexpr HeaderField kCreated{61, 16};     // stamp of creation
inline constexpr HeaderField kWritten{77, 16};     // stamp of the last update after a write
inline constexpr HeaderField kRead{93, 16};        // stamp of the last update after a read
inline constexpr HeaderField kReadLock{109, 4};    // read lock key
inline constexpr HeaderField kWriteLock{113, 4};   // write lock key
// The seven numbers rewritten together whenever the header is written back:
inline constexpr HeaderField kMfpadr{117, 8};        // file address of the first MFP record
inline constexpr HeaderField kMfpmax{125, 8};        // maximum number of arrays
inline constexpr HeaderField kMfpcur{133, 8};        // highest array number allocated so far
inline constexpr HeaderField kMfpnxt{141, 8};        // next free file address
inline constexpr HeaderField kReallocated{149, 8};   // blocks reallocated (carried only)
inline constexpr HeaderField kConsistency{157, 4};   // consistency flag (carried only)
inline constexpr HeaderField kMfplen{161, 8};        // length of the MFP area in records
inline constexpr HeaderField kRecordLength{169, 8};  // record length in bytes
// Within a stamp: YYYYMMDD, two blanks, HHMMSS.
inline constexpr int kStampDateWidth = 8;
inline constexpr int kStampTimeOffset = 10;
}  // namespace header

// Words of an MFP (directory) entry, 1-based.
namespace mfp {
inline constexpr int kEntryWords = 4;
inline constexpr int kAddress = 1;    // file address of the first record; 0: not allocated
inline constexpr int kType = 2;       // element type code
inline constexpr int kAllocated = 3;  // allocated number of elements
inline constexpr int kStored = 4;     // stored number of elements (last written)
inline constexpr int kEntriesPerRecord = kWordsPerRecord / kEntryWords;
}  // namespace mfp

// Message numbers. An operation's `ierr` is the number after an information
// or warning message and the negative number after an error. Texts marked
// "(sic)" are kept as the stored logs spell them.
enum Message : int {
    kMsgVersion = 1000,             // QELLIB version banner
    kMsgOpened = 1001,              // file opened
    kMsgInitialised = 1002,         // file initialized
    kMsgArrayRead = 1003,           // array read from file
    kMsgArrayWritten = 1004,        // array written to file
    kMsgRevisionConverted = 1010,   // file converted from another revision
    kMsgFormatConverted = 1011,     // file converted from another computer type
    kMsgNoFileOpen = 1012,          // no QELLIB file open with this number
    kMsgNotQelFile = 1020,          // file is not a QELLIB file
    kMsgOtherComputer = 1021,       // file generated on another computer
    kMsgNotOpened = 1022,           // no open/initialize routine called for this file
    kMsgReadLocked = 1023,          // file is read locked
    kMsgWriteLocked = 1024,         // file is write locked
    kMsgTypeMismatch = 1025,        // array type mismatch
    kMsgTooFewElements = 1026,      // fewer elements specified than the array has
    kMsgTooManyElements = 1027,     // more elements specified than the array has
    kMsgTooOld = 1028,              // too old QELLIB file
    kMsgTooNew = 1029,              // too new QELLIB file
    kMsgNegativeAddress = 1030,     // corrupt MFP: negative file address
    kMsgNegativeAddressToo = 1031,  // the same text under a second number
    kMsgUnknownType = 1032,         // corrupt MFP: unknown data type
    kMsgNegativeCount = 1033,       // corrupt MFP: negative number of elements
    kMsgCannotOpen = 1034,          // cannot open file
    kMsgCannotWrite = 1035,         // cannot write to file
    kMsgCannotRead = 1036,          // cannot read from file
    kMsgUnitInUse = 1037,           // file number in use for another QELLIB file
    kMsgTooManyFiles = 1038,        // more open files than the table holds ("simultanously", sic)
    kMsgReinitialised = 1039,       // reinitialisation without close and reopen
    kMsgBadStatus = 1040,           // file status not NEW, OLD or UNKNOWN
    kMsgFfileUnit = 1041,           // block transfer: illegal file number
    kMsgFfileOperation = 1042,      // block transfer: illegal operation code
    kMsgFfileAddress = 1043,        // block transfer: negative file address
    kMsgFfileCount = 1045,          // block transfer: negative word count
    kMsgNoArrays = 1046,            // maximum number of arrays zero or negative
    kMsgAllocated = 1047,           // allocation of an allocated array
    kMsgNotAllocated = 1048,        // read of a non-allocated array
    kMsgBadDelete = 1049,           // illegal array numbers for delete
    kMsgHeaderOverwritten = 1050,   // core copy of the header corrupted
    kMsgBadMfpadr = 1060,           // inconsistent header: MFPADR
    kMsgBadMfpmax = 1061,           // inconsistent header: MFPMAX
    kMsgBadMfpcur = 1062,           // inconsistent header: MFPCUR
    kMsgBadMfpnxt = 1063,           // inconsistent header: MFPNXT
    kMsgDecodeError = 1064,         // inconsistent header: a numeric field does not decode
    kMsgScratchOpen = 1065,         // cannot open internal scratch file
    kMsgScratchWrite = 1066,        // cannot write internal scratch file
    kMsgScratchRead = 1067,         // cannot read internal scratch file
    kMsgOutsideMfp = 1069,          // array number outside the allocated MFP range
    kMsgCannotReadFormat = 1070,    // storage format of the file cannot be read here
    kMsgCannotWriteFormat = 1071,   // files of that storage format cannot be written here
};

// Output units per (output 1 or 2, severity 1 ... 4): units[output-1][severity-1].
using OutputTable = std::array<std::array<int, 4>, 2>;

// Library initialisation: warnings, errors and fatal errors go to `unit`,
// information nowhere; resets the write counter. Open files stay open.
void QELINI(int unit);

// Sets the output units; entries >= 0 replace, negative entries keep.
void QELOUT(const OutputTable& units);

// Opens an existing QEL file on `unit`. `name` receives the name actually used.
void QELOLD(int unit, std::string& name, int& ierr);

// Opens a file ("N"ew, "U"nknown or "O"ld by the first letter of `status`) and
// initialises it as an empty QEL file with room for `max_arrays` arrays.
void QELNEW(int unit, std::string& name, std::string_view status, int max_arrays, int& ierr);

// Writes the modified directory pages and the header of an open file.
void QELUPD(int unit, int& ierr);

// Closes the file on `unit` (writing it back first once anything was written
// in this process). A unit that is not open is no error.
void QELCLS(int unit, int& ierr);

// Copies header characters first ... last (1-based) of the current file into
// `text`, blank-padded or cut to its length. `unit` is not consulted.
void QELHDR(int unit, std::span<char> text, int first, int last, int& ierr);

// The directory entry of array `number`: file address, element type, allocated
// and stored element counts; 0, 0, 0, 0 for an array never allocated.
void QELIFP(int unit, int number, int& address, int& type, int& allocated, int& stored, int& ierr);

// Read `n` elements of array `number` into `buffer` (which must hold at least
// `n` elements; a larger request is refused with 1027), converted to the
// running system's byte order. QELGRD reads a REAL array and widens it.
void QELGIN(std::span<std::int32_t> buffer, int n, int number, int unit, int& ierr);
void QELGRE(std::span<float> buffer, int n, int number, int unit, int& ierr);
void QELGDP(std::span<double> buffer, int n, int number, int unit, int& ierr);
void QELGRD(std::span<double> buffer, int n, int number, int unit, int& ierr);

// For a caller that reads arrays of a file straight from it, by the entries
// QELIFP gave, without the library (on any thread, while other files are
// opened): the rules the readers above apply besides the entry's checks.
struct ReadRules {
    int format = 0;            // the file's storage-format code
    bool swapped = false;      // its data is byte-reversed when read
    bool read_locked = false;  // every read is refused (message 1023)
};
// The rules of the file open on `unit`; none when no file is open there.
std::optional<ReadRules> read_rules(int unit);
// Whether a file of storage format `format` stores its data big-endian (the
// big-endian group of formats); false for the little-endian group and for
// formats that cannot be read.
bool stores_big_endian(int format);
// Converts `count` elements of `type` (1, 2 or 3), read from a file of
// storage format `format` into `data`, to the running system's byte order
// in place, as the readers do. Touches no state of the library. False for a
// count that `data` cannot hold or a type the readers do not read.
bool to_running_order(std::span<std::byte> data, std::int64_t count, int type, int format);

}  // namespace qel::qellib
