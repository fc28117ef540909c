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

inline constexpr std::string_view kNumqel = "NUMQEL";
inline constexpr std::string_view kKeyqel = "KEYQEL";
inline constexpr std::string_view kIarrnm = "IARRNM";
inline constexpr std::int32_t kKeyRecordLength = 10;
inline constexpr std::int32_t kQelBase = 100;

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

// The series sizes of a file, from NUMQEL elements 4, 5, 6 and 10.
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
