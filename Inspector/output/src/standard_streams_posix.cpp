#include <unistd.h>

#include <csignal>

#include "output/standard_streams.hpp"

namespace k7m::inspector {

bool is_terminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

void write_bytes_unchanged(std::FILE*) {
    // Streams carry bytes unchanged here.
}

void survive_a_closed_reader() {
    // A write to a pipe nobody reads then fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace k7m::inspector
