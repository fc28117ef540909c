/*
 * Tests the length, then each byte; bytes from 0x80 fail whether char is signed or not.
 */
#include "array_name.hpp"

#include <algorithm>

namespace k7m {

bool can_name_an_array(std::string_view name, std::size_t longest) {
    return !name.empty() && name.size() <= longest &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '!' && c <= '~'; });
}

}  // namespace k7m
