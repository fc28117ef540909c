// The expected array names of each analysis program, and the scoring that
// tells from a file's array-name list which program wrote it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qel::core {

// One table of expected names; blank entries are part of the table and count
// in the denominator of the score.
struct NameTable {
    std::span<const std::string_view> entries;  // fixed width, blank-padded
    std::size_t index;                          // 0 LANTOR, 1 DORVEN, 2 TIRPAN
};

NameTable lantor_table();
NameTable dorven_table();
NameTable tirpan_table();

// Number of table entries found in `names` (each entry counted once), as
// single-precision fraction of the table size.
float score_table(const NameTable& table, std::span<const std::string> names);

// The program type (QEL_PROGRAM_*) for an array-name list: the table scoring
// strictly above 0.5 and above every earlier table (LANTOR, DORVEN, TIRPAN)
// wins, so at equal scores the earlier table stays.
std::int32_t detect_program(std::span<const std::string> names);

}  // namespace qel::core
