// The "can this be opened for reading" test made before a path is handed to
// the library, by the runner at INITIALIZE and by a client before it asks.
#pragma once

#include <optional>
#include <string>

namespace k7m::protocol {

struct Unreadable {
    std::string reason;
    int error_number = 0;  // errno, or 0 for a special file (a pipe, a device)
};

// Why `path` is not a regular file (links followed) that opens for reading,
// or none when it is. Anything else (a directory, a named pipe, a device)
// does not count, and the test never blocks: a named pipe without a writer
// would hold an ordinary open for good.
std::optional<Unreadable> unreadable_reason(const std::string& path);

inline bool opens_for_reading(const std::string& path) {
    return !unreadable_reason(path);
}

}  // namespace k7m::protocol
