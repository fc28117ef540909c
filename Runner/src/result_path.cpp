/*
 * Judges a path by its text alone; the empty test first keeps front() and back() defined.
 */
#include "result_path.hpp"

namespace k7m {

bool library_takes_whole(std::string_view path) {
    return !path.empty() && path.size() <= kLongestResultPath &&
           path.find('\0') == std::string_view::npos && path.front() != ' ' && path.back() != ' ';
}

}  // namespace k7m
