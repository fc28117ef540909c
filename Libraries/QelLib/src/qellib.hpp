// QELLIB: the QEL file library. Opens, creates, updates and closes QEL files
// (direct-access files of 512-byte records holding numbered arrays), reads
// arrays through a cached directory and reports numbered messages.
//
// Every operation returns its result in `ierr`: 0 on success, a positive
// message number after an information or warning message, and the negative
// message number after an error. Files are named by their unit (1 ... 99).
// Not re-entrant: one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qel::qellib {

inline constexpr int kMaxOpenFiles = 10;
inline constexpr int kNoValueInt = -12345;  // shown as "<UNKNOWN>"
inline constexpr std::string_view kNoValueText = "*DUMMY*";
inline constexpr int kHeaderChars = 1024;

// Element type codes of QEL arrays.
enum ElementType : int { kInteger = 1, kReal = 2, kDouble = 3, kComplex = 4, kCharacter = 5 };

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

}  // namespace qel::qellib
