// Where `export` puts each array in its HDF5 file:
//
//   /<NAME>/<INDEX>     an array that a name lists, at that position of the
//                       name's QEL-number list (for example /TNPRES/0)
//   /unnamed/<NUMBER>   an array that no name lists, by its QEL number
//
// Array names may hold any character from '!' to '~'. In a group name '%' and
// '/' are written %25 and %2F, and the names "." and "unnamed", which HDF5 or
// this layout give a meaning, have their first character written %2E and %75.
// Every group of a name carries the name as it stands in its attribute `name`.
#pragma once

#include <string>

#include "model/catalogue.hpp"

namespace k7m::inspector {

inline constexpr const char* kUnnamedGroup = "unnamed";

// The group's link name for an array name.
std::string group_name(const std::string& array_name);

// "/<group>/<index>" or "/unnamed/<number>".
std::string dataset_path(const ArrayEntry& entry);

}  // namespace k7m::inspector
