// Array book-keeping records: NUMQEL (counters), KEYQEL (one key record per
// array number) and IARRNM (packed names), the AR operations that book and
// find arrays by name, and the QEL number of an array per load step.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages.hpp"
#include "work_array.hpp"

namespace qel::tev {

// The three book-keeping arrays. In the data manager's table they follow the
// n arrays of the names list (numbers n+1, n+2, n+3); on a file they open the
// structure series as QEL numbers 101, 102 and 103.
inline constexpr std::string_view kNumqel = "NUMQEL";  // counters and sizes
inline constexpr std::string_view kKeyqel = "KEYQEL";  // one key record per array number
inline constexpr std::string_view kIarrnm = "IARRNM";  // packed name of every array number
inline constexpr std::int32_t kBookArrays = 3;
inline constexpr std::int32_t kNumqelLength = 20;
inline constexpr std::int32_t kKeyRecordLength = 10;
inline constexpr std::int32_t kQelBase = 100;
inline constexpr std::int32_t kNumqelQel = kQelBase + 1;
inline constexpr std::int32_t kKeyqelQel = kQelBase + 2;
inline constexpr std::int32_t kIarrnmQel = kQelBase + 3;
// Words per element of an array known from the names list but not yet
// booked (its count is 0); booking replaces it.
inline constexpr std::int32_t kMarkerWords = 10;
// The three numbering series: structure, result (per load step) and restart
// (per load step), counted in NUMQEL elements 1-3 and sized in elements 4-6.
inline constexpr std::int32_t kSeriesCount = 3;

// Elements of NUMQEL (1-based).
namespace numqel {
inline constexpr std::int32_t kStructureCounter = 1;  // structure arrays numbered so far
inline constexpr std::int32_t kResultCounter = 2;     // result arrays numbered per load step
inline constexpr std::int32_t kRestartCounter = 3;    // restart arrays numbered per load step
inline constexpr std::int32_t kStructureRecords = 4;  // A: structure-series records on the file
inline constexpr std::int32_t kResultRecords = 5;     // B: result records per load step
inline constexpr std::int32_t kRestartRecords = 6;    // C: restart records per load step
inline constexpr std::int32_t kRecordLength = 7;      // words of one key record (10)
inline constexpr std::int32_t kRecordCount = 8;       // N: key records, n + 3
inline constexpr std::int32_t kNameLength = 9;        // characters per name of the names list
inline constexpr std::int32_t kBase = 10;             // base of the QEL numbers (100)
}  // namespace numqel

// Words of a key record (1-based); word 9 is not used.
namespace keyword {
inline constexpr std::int32_t kTypeCode = 1;  // 1 integer, 2 32-bit, 3 64-bit real; 0 none
inline constexpr std::int32_t kWordsPerElement = 2;
inline constexpr std::int32_t kCount = 3;
inline constexpr std::int32_t kGroupCode = 4;
inline constexpr std::int32_t kStructureIndex = 5;  // NUMQEL element 1 when the record was made
inline constexpr std::int32_t kResultIndex = 6;     // NUMQEL element 2 when the record was made
inline constexpr std::int32_t kRestartIndex = 7;    // NUMQEL element 3 when the record was made
inline constexpr std::int32_t kNarrow = 8;          // 1: a 64-bit array stored as 32-bit reals
inline constexpr std::int32_t kPointer = 10;        // element pointer when last booked
}  // namespace keyword

// Type codes of a key record.
enum KeyType : std::int32_t { kIntegerKey = 1, kSingleKey = 2, kDoubleKey = 3 };

// Data group codes of a key record, with their group words.
enum GroupCode : std::int32_t {
    kWorkingGroup = 0,           // "SKIP" (not on the file) and "SCRA" (scratch)
    kStructureGroup = 1,         // "STRU"
    kRestartGroup = 2,           // "REST", per load step
    kResultGroup = 3,            // "POST", per load step
    kStructureRestartGroup = 4,  // "S+RS" / "RS+S"
    kStructureResultGroup = 5,   // "S+PO" / "PO+S"
    kControlGroup = 11,          // "CTRL"
    kGlobalGroup = 13,           // "GLOB"
    kExclusiveGroup = 50,        // "EXCL"
    kBookGroup = 51,             // "-AR-", the book-keeping arrays themselves
};

// Whether arrays of the group have one copy in the structure series.
constexpr bool in_structure_series(std::int32_t group) {
    return group == kStructureGroup || group == kStructureRestartGroup ||
           group == kStructureResultGroup || group == kControlGroup || group == kGlobalGroup ||
           group == kExclusiveGroup || group == kBookGroup;
}
// Whether arrays of the group have one copy per load step in the result or
// restart series.
constexpr bool in_result_series(std::int32_t group) {
    return group == kResultGroup || group == kStructureResultGroup;
}
constexpr bool in_restart_series(std::int32_t group) {
    return group == kRestartGroup || group == kStructureRestartGroup;
}

// The fields of one key record (words 1-8) with their group and type words.
struct KeyRecord {
    std::int32_t type_code = 0;
    std::int32_t words_per_element = 0;
    std::int32_t count = 0;
    std::int32_t group_code = 0;
    std::int32_t structure_index = 0;
    std::int32_t result_index = 0;
    std::int32_t restart_index = 0;
    std::int32_t narrow = 0;
    std::string group_word = "    ";  // 4 characters
    std::string type_word = "  ";     // 2 characters
};

// The series sizes of a file, from NUMQEL (A, B, C and the base).
struct QelSeries {
    std::int32_t structure = 0;  // A
    std::int32_t result = 0;     // B
    std::int32_t restart = 0;    // C
    std::int32_t base = kQelBase;
};

// QEL number of an array of group `group_code` with indices i1, i2, i3 at a
// load step; 0 when it has none. A result outside 1 .. 2^31-1 (corrupt
// counts) also gives 0.
std::int32_t qel_number(const QelSeries& series, std::int32_t group_code, std::int32_t i1,
                        std::int32_t i2, std::int32_t i3, std::int32_t load_step);

// Group and type words: code for a word (-1 when unknown), word for a code.
std::int32_t group_code_of(std::string_view group_word);
std::int32_t type_code_of(std::string_view type_word);
std::string_view group_word_of(std::int32_t code);
std::string_view type_word_of(std::int32_t code, std::int32_t narrow);

// Module state of the AR layer: the message buffers of ARINIT and ARBOOK,
// valid until the operation runs again.
struct BookState {
    MessageBuffer arinit;
    MessageBuffer arbook;
};
BookState& book_state();

// Names list: entry k (1-based) is characters (k-1)*name_length .. of `names`;
// entries 11 .. n are used. Sets up the names table and the three arrays.
void ARINIT(WorkArray iwa, std::string_view names, std::int32_t name_length, std::int32_t n,
            int unit, std::int32_t& status);

// Books the named array: storage of `count` elements of the type word and a
// key record in group `group`. `pointer` receives its element pointer.
void ARBOOK(WorkArray iwa, std::string_view name, std::int32_t& pointer, std::int32_t count,
            std::string_view group, std::string_view type, int unit, std::int32_t& status);

// Writes new key record k into `keys` (KEYQEL elements) with the counters
// (NUMQEL elements 1-3).
void ARINFO(std::span<std::int32_t> keys, std::int32_t k, std::string_view group,
            std::string_view type, std::int32_t count, std::int32_t words_per_element,
            std::int32_t record_length, std::span<const std::int32_t, 3> counters,
            std::int32_t pointer, int unit, std::int32_t& status);

// Updates existing key record k.
void ARUPDA(std::span<std::int32_t> keys, std::int32_t k, std::string_view group,
            std::string_view type, std::int32_t count, std::int32_t words_per_element,
            std::int32_t record_length, std::int32_t pointer, int unit, std::int32_t& status);

// Releases the named array's storage; `release` is "NOCLEAN" (or "CLEAN",
// which zeroes the storage first).
void ARFREE(WorkArray iwa, std::string_view name, std::string_view release, int unit,
            std::int32_t& status);

// Element pointer of a booked array; `pointer` is left unchanged when the
// array was never booked or is released.
void ARPOIN(WorkArray iwa, std::string_view name, std::int32_t& pointer, int unit,
            std::int32_t& status);

// Element pointer of a booked array; 0 when it was never booked or is released.
std::int32_t ARGTIP(WorkArray iwa, std::string_view name, int unit, std::int32_t& status);

// Array number of the name (0 when unknown).
void ARNUMB(WorkArray iwa, std::string_view name, std::int32_t& number, int unit,
            std::int32_t& status);

// Key record of the named array and its QEL number for the load step. On
// failure (including a name the data manager does not know) the QEL number is
// 0 and `keys` is left as it was.
void ARKEYS(WorkArray iwa, std::string_view name, std::int32_t load_step, std::int32_t& qel_number,
            KeyRecord& keys, int unit, std::int32_t& status);

}  // namespace qel::tev
