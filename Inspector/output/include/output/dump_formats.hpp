// The output formats of `qel dump`. Each writes one whole array to a stream
// and throws InspectorError when the stream fails.
//
// text  a comment line naming the array, then "index value" lines
// csv   the header "index,value", then one row per element
// json  {"qel_number":…,"name":…,"index":…,"type":…,"count":…,"values":[…]}
//       (name and index are null for an array that no name lists)
// npy   numpy's format 1.0: dtype <i4, <f4 or <f8 (the machine's order), shape (count,)
//
// Numbers are the shortest text that reads back to the same value. NaN and
// infinities are nan/inf/-inf in text and csv, and the strings "NaN",
// "Infinity", "-Infinity" in json, which has no literal for them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/array_view.hpp"

namespace k7m::inspector {

void write_text(std::ostream& out, const ArrayView& array);
void write_csv(std::ostream& out, const ArrayView& array);
void write_json(std::ostream& out, const ArrayView& array);
void write_npy(std::ostream& out, const ArrayView& array);

// The header of an npy file of `shape` (outermost first), up to its data.
std::string npy_header(k7m::ElementType type, const std::vector<std::size_t>& shape);

// "TNPRES[0] (QEL number 117)" or "QEL number 109 (no name)".
std::string describe(const ArrayView& array);

}  // namespace k7m::inspector
