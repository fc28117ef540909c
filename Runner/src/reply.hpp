// Every reply line goes out at once: the client reads a reply the moment it is
// complete, and the library's own lines on the same stream keep their place.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace k7m {

inline void reply(std::ostream& out, std::string_view line) {
    out << line << '\n' << std::flush;
}

inline void reply(std::ostream& out, std::int64_t value) {
    out << value << '\n' << std::flush;
}

}  // namespace k7m
