// Result-file recall: opening a QEL result file into the TEV data manager,
// recalling its data groups into the work array, and reading structure
// parameters by identifier.
//
// Conventions: `status` arguments are caller-owned counters; a failure sets
// them to -1 or lowers them by 1 as each operation says. Texts are fixed-width
// blank-padded fields. Every count that comes from the file is checked against
// what the file and the work array really hold before it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tev.hpp"

namespace qel::recall {

inline constexpr std::size_t kMessageLength = 256;  // every message buffer
inline constexpr std::size_t kNameLength = 8;       // array names
inline constexpr std::size_t kInstructionLength = 25;
inline constexpr std::size_t kIdentifierCount = 200;  // fixed structure table
inline constexpr std::size_t kIdentifierLength = 6;

// The six recall instructions, exactly as compared (first 25 characters).
inline constexpr std::string_view kRecallStructure = "**Recall structure data**";
inline constexpr std::string_view kRecallControl = "**Recall control data  **";
inline constexpr std::string_view kRecallGlobal = "**Recall global data   **";
inline constexpr std::string_view kRecallExclusive = "**Recall exclusive data *";
inline constexpr std::string_view kRecallResult = "**Recall result data   **";
inline constexpr std::string_view kRecallRestart = "**Recall restart data  **";

// Module state of the recall layer: the message buffers of the operations that
// report through MSGSTO, the copy of the file's NUMQEL, the name of
// the array being recalled and the identifier field of IDXIST. Buffers keep
// their content until their operation runs again.
struct RecallState {
    tev::MessageBuffer iniqel_message;
    tev::MessageBuffer inidms_message;
    tev::MessageBuffer arini1_message;
    tev::MessageBuffer gtaqel_message;
    tev::MessageBuffer arrecl_message;
    std::array<std::int32_t, tev::kNumqelLength> file_numqel{};
    std::string recall_name = std::string(kNameLength, ' ');
    std::string identifier_field = std::string(kNameLength, ' ');
};

RecallState& recall_state();

// Length of the first `length` characters of `text` without trailing blanks
// (0 when all blank). Characters beyond text.size() count as blanks.
int LENTRM(std::string_view text, int length);

// Opens the QEL file `file_name` on `qel_unit` ("OLD" status word: QELOLD,
// otherwise QELNEW with status "U" and `max_arrays`). QELLIB is initialised
// with `qel_message_unit`; this operation's own message goes to `print_unit`.
// status = -1 on failure.
void INIQEL(std::string_view status_word, std::string_view file_name, int max_arrays, int qel_unit,
            int print_unit, int qel_message_unit, int& status);

// Opens the data manager in `iwa` (of `nwiwa` words, at most iwa.size) with n + 3 array numbers,
// the names list `names` (entry k = characters (k-1)*name_length ...; entries
// 11 ... n used) and the key records of the file open on `qel_unit`.
// status = -1 on failure.
void INIDMS(tev::WorkArray iwa, std::int32_t nwiwa, std::string_view names, int n, int name_length,
            int qel_unit, int print_unit, int& status);

// Second stage of INIDMS: names table and book-keeping arrays (ARINIT), the
// file's records 101-103, and the key records copied into the data manager.
void ARINI1(tev::WorkArray iwa, std::string_view names, int name_length, int n, int qel_unit,
            int print_unit, int& status);

// Copies key records of length `record_length` from the file's records
// (`file_keys`, `file_count` records, names in `file_names`, 2 words each)
// over the data manager's key records (`dm_keys`) of every array number
// j = 1 ... n whose packed name in `dm_names` is not (0, 0). Records that would
// not fit in the spans are not copied.
void KEYCPY(std::span<std::int32_t> dm_keys, std::span<const std::int32_t> dm_names, int n,
            std::span<const std::int32_t> file_keys, std::span<const std::int32_t> file_names,
            int file_count, int record_length);

// Reads `count` elements of QEL array `qel_number` from `qel_unit`: type 1 into
// `ints`, type 2 (32-bit reals) or type 3 (64-bit reals; from 32-bit reals when
// `narrow` is 1) into `reals`. Other types read nothing. A count that does not
// fit the destination fails without reading. status = -1 on failure.
void GTAQEL(std::span<std::int32_t> ints, std::span<std::byte> reals, std::int32_t count,
            std::int32_t qel_number, int type, int narrow, int qel_unit, int print_unit,
            int& status);

// Recalls one data group, selected by `instruction` (the first 25 characters),
// for `load_step` into the work array; integer and 32-bit arrays go to its
// 32-bit view, 64-bit arrays to its 64-bit view. status is lowered by 1 on
// failure.
void ARRECL(tev::WorkArray iwa, std::string_view instruction, int load_step, int qel_unit,
            int print_unit, int& status);

// Value of the structure parameter `identifier` (first `identifier_length`
// characters) from the structure data `mstru` (S(1) = mstru[0]); 0 when absent.
std::int32_t GTSTRU(std::span<const std::int32_t> mstru, std::string_view identifier,
                    int print_unit, int& status, int identifier_length);

// Index 1 ... m of `identifier` in the identifier directory `directory`
// (D(1) = directory[0]); 0 when it is not found or illegal.
int IDXIST(std::span<const std::int32_t> directory, std::string_view identifier,
           int identifier_length);

// Position p (1 ... 200) of a six-character identifier in the fixed table; 0
// when it is not there. An all-blank identifier finds the first blank position.
int fixed_identifier_position(std::string_view identifier6);

}  // namespace qel::recall
