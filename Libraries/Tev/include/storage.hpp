// Storage control: the control area at the start of the work array and the
// operations that define array numbers, give them storage and release it.
#pragma once

#include <cstdint>

#include "work_array.hpp"

namespace qel::tev {

// Control words (word numbers of the control area, N = number of array numbers).
namespace control {
inline constexpr std::int64_t kAddressOffset = 1;  // word 1: table 8 starts after it (2N)
inline constexpr std::int64_t kBookEnd = 2;        // word 2: last word of the book-keeping area
inline constexpr std::int64_t kErrorCount = 3;     // word 3: error counter
inline constexpr std::int64_t kPrintUnit = 4;      // word 4: print unit
inline constexpr std::int64_t kClearFlag = 5;      // word 5: storage-clearing flag (always 1)
inline constexpr std::int64_t kMaxArray = 6;       // word 6: N (element count of table 6)
// Offsets added to 2N: first free word, NWIWA, high-water mark, names table.
inline constexpr std::int64_t kFirstFree = 1;
inline constexpr std::int64_t kNwiwa = 2;
inline constexpr std::int64_t kHighWater = 3;
inline constexpr std::int64_t kNamesTable = 5;
inline constexpr std::int32_t kFirstDataArray = 11;
// The three control tables, described as the data manager's own arrays.
inline constexpr std::int32_t kCountTable = 6;    // element count of each array number
inline constexpr std::int32_t kWordsTable = 7;    // words per element of each array number
inline constexpr std::int32_t kAddressTable = 8;  // first word of each array's storage
}  // namespace control

// Opens the data manager with N = -nla array numbers; `nwiwa` words of `iwa`
// may be used. Clears only words 1 .. 3N+1.
void DMSOPN(WorkArray iwa, std::int32_t nwiwa, std::int32_t nla, int unit, std::int32_t& status);

// Defines (or, while it has no storage, redefines) array k.
void MCMDEF(WorkArray iwa, std::int32_t k, std::int32_t count, std::int32_t words_per_element,
            std::int32_t label, std::int32_t& status);

// Element pointer of array k, giving it storage when it has none; 0 on failure.
std::int32_t MCMALC(WorkArray iwa, std::int32_t k, std::int32_t label, std::int32_t& status);

// Releases the storage of array k and moves every array above it down.
void MCMREL(WorkArray iwa, std::int32_t k, std::int32_t label, std::int32_t& status);

// Entry `index` of data-manager array `array` (one word per element); 0 when
// the array number, the index or the array's storage is not valid.
std::int32_t INGET1(WorkArray iwa, std::int32_t array, std::int32_t index);

// Stores `value` into entry `index` of array `array`; nothing when not valid.
void PUTIN1(WorkArray iwa, std::int32_t array, std::int32_t index, std::int32_t value);

// Free words: NWIWA - first free word + 1.
std::int32_t MCMFRE(WorkArray iwa);

}  // namespace qel::tev
