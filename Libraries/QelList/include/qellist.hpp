// Listing routines: look at a QEL file directly through QELLIB, beside the data
// manager. Each works on the file currently open on `unit` (the caller opens
// and closes it); statuses are 0 on success and negative on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qel::qellist {

inline constexpr std::size_t kTimestampLength = 32;
inline constexpr std::size_t kTypeNameLength = 16;

// The time stamp "YYYY-MM-DD / hh-mm-ss" built from the last-written stamp of
// the header, copied as it stands; the rest of the 32-character field is
// blank. status = 0.
void GET_FTIMESTAMP(int unit, std::span<char, kTimestampLength> timestamp, int& status);

// The highest array number MFPCUR of the header. A field that does not decode
// gives 0 and status -1.
void GET_ARRAYBOUND(int unit, std::int32_t& highest, int& status);

// Describes QEL array `number`: element type code, stored element count and the
// left-aligned 16-character type name. Fails (status -1) when the number is
// above MFPCUR, the inquiry fails, or the allocated and stored counts differ;
// on failure type, count and type name are left as they were.
void GET_ARRINFO(int unit, std::int32_t number, std::int32_t& type, std::int32_t& count,
                 std::span<char, kTypeNameLength> type_name, int& status);

// Reads the allocated elements of QEL array `number` straight into `buffer`
// (integers, 32-bit reals, 64-bit reals). A buffer too small for the array, or
// a failed inquiry or read, gives status -1; a too-small buffer is not touched.
void GET_IARRAY(int unit, std::int32_t number, std::span<std::int32_t> buffer, int& status);
void GET_RARRAY(int unit, std::int32_t number, std::span<float> buffer, int& status);
void GET_DARRAY(int unit, std::int32_t number, std::span<double> buffer, int& status);

// Length in bytes of the file open on `unit` as it is now (0 when none).
std::int64_t open_file_bytes(int unit);

// Whether all of QEL array `number`'s stored data lies within the file open on
// `unit` as it is now, so that a caller told its type and count will really
// get its elements (a truncated or rewritten file may cut it off).
bool array_on_file(int unit, std::int32_t number);
// The same against a length of the file taken before (`open_file_bytes`), for
// a caller that looks at many arrays of a file it has just opened.
bool array_within(int unit, std::int32_t number, std::int64_t file_bytes);

// QEL array `number` as GET_ARRINFO describes it, and where its data starts,
// for a caller that reads it straight from the file; none when GET_ARRINFO
// refuses it. An array with elements whose data does not lie within
// `file_bytes` (array_within) is marked beyond the end.
struct ArrayPlace {
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::int64_t offset = 0;  // of its first byte; 0 for an array without elements
    bool beyond_end = false;
};
std::optional<ArrayPlace> locate_array(int unit, std::int32_t number, std::int64_t file_bytes);

// Lists the array directory 1 ... MFPCUR on `out_unit`. status = -48 when an
// inquiry fails (the listing ends with NPMERR's report).
void LSTMFP(int unit, int out_unit, int& status);

// Message routine of the listing library: for a negative `code` writes the
// error banner, the code's message (for 48: `operation` followed by " failed")
// and the line naming `routine` and, when not 0, `label`.
void NPMERR(int code, std::string_view operation, std::string_view routine, int label,
            int out_unit);

// Type names as returned to callers (left-aligned) and as listed (right-aligned).
std::string_view type_name(std::int32_t type);

}  // namespace qel::qellist
