// What `qel ls` prints: one line (or JSON object) per array.
#pragma once

#include <ostream>
#include <vector>

#include "model/catalogue.hpp"

namespace k7m::inspector {

// Aligned columns under a heading: QEL number, name, index, and with
// `long_form` type, count and bytes. An array that no name lists shows
// "(no name)" (a text no array name can be: it holds a blank) and index "-".
void print_listing_text(std::ostream& out, const std::vector<ArrayEntry>& entries, bool long_form);

// A JSON array of objects with qel_number, name and index (both null for an
// array that no name lists), and with `long_form` type (the type code),
// count and bytes; one object per line.
void print_listing_json(std::ostream& out, const std::vector<ArrayEntry>& entries, bool long_form);

}  // namespace k7m::inspector
