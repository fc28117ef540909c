// Every reply goes out at once: the client reads a reply the moment it is
// complete, and the library's own lines on the same stream keep their place.
// A reply of several lines is written whole (one system call).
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

// A line of a reply that more lines follow: it waits in the stream's buffer
// and goes out with the reply's last line, in one write. Lines the library
// prints in between keep their place among them.
inline void reply_part(std::ostream& out, std::string_view line) {
    out << line << '\n';
}

}  // namespace k7m
