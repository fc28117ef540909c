#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "output/standard_streams.hpp"

namespace k7m::inspector {

bool is_terminal(std::FILE* stream) {
    // Only a console has a console mode; _isatty would also say yes for any
    // character device, the null device (> NUL) among them.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

void write_bytes_unchanged(std::FILE* stream) {
    // Text mode would write every line feed as CR LF; what is buffered was
    // written in that mode and goes out first.
    std::fflush(stream);
    ::_setmode(::_fileno(stream), _O_BINARY);
}

void survive_a_closed_reader() {
    // Nothing to do: a write to a pipe nobody reads fails, no signal comes.
}

}  // namespace k7m::inspector
