#include <stdexcept>

#include "segment_naming.hpp"

namespace k7m {

// A mapped file cannot be renamed here: the segment has its own name from
// the start.
std::string building_name(const std::string& name) {
    return name;
}

void rename_segment(const std::string&, const std::string& to) {
    throw std::logic_error("segment " + to + " was created under its own name");
}

}  // namespace k7m
