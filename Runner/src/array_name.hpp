// Which texts can name an array of a result file.
#pragma once

#include <cstddef>
#include <string_view>

namespace k7m {

// True for 1 to `longest` bytes, each a printable character other than the
// blank ('!' to '~'): the only names the data manager can book. Asking it
// about any other text counts an error against every later lookup.
bool can_name_an_array(std::string_view name, std::size_t longest);

}  // namespace k7m
