// Name decoding and the data manager's lookups as the queries and the
// program detection use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library_state.hpp"

namespace qel::core {

// The name held by a packed pair, blank-padded to 8 characters (blank for a
// pair whose first integer is 0). Decoding errors go to the error channel and
// never touch the data manager's error counter.
std::string unpacked_name(std::int32_t first, std::int32_t second);

// Name of entry i (0-based) of the file directory copy.
std::string directory_name(std::int32_t i);

// directory_name(i) == padded_name, without making the name.
bool directory_name_is(std::int32_t i, std::string_view padded_name);

// Data-manager array number of a name; 0 when unknown or no data manager is open.
std::int32_t data_manager_number(std::string_view name);

// QEL number of the named array for a load step; 0 when the data manager does
// not know the name or has no usable number for it.
std::int32_t qel_number(std::int32_t load_step, std::string_view name);

// Where a booked array lies: its first word and its length in words; empty
// when the name has no storage.
ArrayExtent extent_of(std::string_view name, std::int32_t pointer);

}  // namespace qel::core
