// The library context of QELUTILITY: everything the exports know about the
// current result file, plus the work array the data manager lives in. One
// instance per process, created on first use and kept until unload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "names.hpp"
#include "qellist.hpp"
#include "qelutility_mod.h"
#include "text_slots.hpp"
#include "work_array.hpp"

namespace qel::core {

inline constexpr std::int32_t kWorkArrayWords = 120'000'000;
inline constexpr int kResultUnit = 11;
inline constexpr int kErrorUnit = 12;
inline constexpr int kOutputUnit = 6;
// Lines of the file's description a recall decodes; the first is not handed out.
inline constexpr std::size_t kHeaderLines = QEL_HEADER_LINES + 1;

static_assert(qellist::kTimestampLength + 1 == QEL_TIMESTAMP_BUFFER);
static_assert(qellist::kTypeNameLength + 1 == QEL_TYPE_NAME_BUFFER);

// Where a recalled name array lies in the work array: its element pointer and
// how many words belong to it. A position of 0 means the recall did not find it.
struct ArrayExtent {
    std::int64_t position = 0;
    std::int64_t words = 0;
};

// Values a recall fills for the queries. The names are those of the arrays
// and structure parameters they come from: ICTEXT header text, ICEGR geometry
// names (LENCGR codes each, NELGRP of them), ICNRES/ICIRES/ICERES/ICGRES
// nodal, integration-point, element and global result names (NNPRES, NIPRES,
// NELRES, NCURGL of them), ICDYNR dynamic result names (NDYNRES), NSTEP load
// steps, NLP load prints, MXSTEP most load prints; MSTRU holds the structure
// parameters.
struct RecallValues {
    std::array<std::string, kHeaderLines> header = blank_header();
    ArrayExtent ictext, icegr, icnres, icires, iceres, icgres, icdynr, mstru;
    std::int32_t lencgr = 0, nelgrp = 0;
    std::int32_t nnpres = 0, nipres = 0, nelres = 0, ncurgl = 0;
    std::int32_t ndynres = 0;
    std::int32_t nstep = 0, nlp = 0, mxstep = 0;

    static std::array<std::string, kHeaderLines> blank_header() {
        std::array<std::string, kHeaderLines> lines;
        lines.fill(std::string(kLineLength, ' '));
        return lines;
    }
};

struct LibraryContext {
    std::string path = std::string(kPathLength, ' ');
    int result_unit = kResultUnit;
    int error_unit = kErrorUnit;
    int output_unit = kOutputUnit;
    std::int32_t status = 0;
    std::int32_t location = 0;

    std::array<char, qellist::kTimestampLength> timestamp = blank_timestamp();
    std::int32_t maxarrs = 0;
    std::array<char, qellist::kTypeNameLength> type_name = blank_type_name();
    // What the last qellist_arrinfo handed out: the caller sizes the buffer of
    // qellist_array from it, so a read of that array never exceeds it.
    struct ArrayInfo {
        std::int32_t number = 0;
        std::int32_t type = 0;
        std::int32_t count = 0;
    } last_info;

    std::vector<std::string> array_names;  // N names of 8 characters
    std::int32_t narr = 0;                 // N, as last read
    std::int32_t program_type = QEL_PROGRAM_UNKNOWN;

    RecallValues recall;

    std::vector<std::int32_t> directory_numqel;  // the file's NUMQEL
    std::vector<std::int32_t> directory_names;   // the file's IARRNM

    static std::array<char, qellist::kTimestampLength> blank_timestamp() {
        std::array<char, qellist::kTimestampLength> t;
        t.fill(' ');
        return t;
    }
    static std::array<char, qellist::kTypeNameLength> blank_type_name() {
        std::array<char, qellist::kTypeNameLength> t;
        t.fill(' ');
        return t;
    }
};

// The whole module state: the context and the work array it owns.
struct Qelutility {
    LibraryContext context;
    tev::WorkBlock work_array{kWorkArrayWords};

    // Whether a recall opened the data manager in the work array (cleared
    // again when the work array is cleared).
    bool data_manager_open = false;

    // The data manager's names indexed for the queries, made after some of
    // their look-ups (name_lookups.cpp) and dropped whenever the work array
    // may be written: by a recall, or when it is cleared. The queries
    // themselves write only the data manager's error counter and print unit,
    // words 3 and 4, which lie before every names table.
    std::unique_ptr<tev::NamesIndex> names_index;
    std::int32_t unindexed_lookups = 0;
    void work_array_may_change() {
        names_index.reset();
        unindexed_lookups = 0;
    }
    // Clears the work array (program_finalize and a new file).
    void clear_work_array() {
        work_array_may_change();
        work_array.clear();
    }

    // The work array as 32-bit words (empty if it could not be reserved).
    std::span<std::int32_t> words();
    // The data manager's view of it.
    tev::WorkArray view();
    // The words of a recalled array, cut to the work array.
    std::span<const std::int32_t> words_of(const ArrayExtent& extent);
};

Qelutility& qelutility();

// Empties the context (the unit numbers keep their values) and, if the data
// manager is open in the work array, clears it: nothing of the last file stays.
void forget_file(Qelutility& q);

// Writes the "error, lab:" record with the current location code.
void record_location(LibraryContext& context);

// Writes the record when the library status is non-zero.
void record_if_failed(LibraryContext& context);

namespace testing {
// Brings the module back to the state of a freshly loaded library (context
// empty, work array zero, result file and error channel closed).
void reset_library();
}  // namespace testing

}  // namespace qel::core
