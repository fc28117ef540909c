// What qel asks of the operating system about its standard streams; the
// answers differ between systems (standard_streams_posix.cpp, _windows.cpp).
#pragma once

#include <cstdio>

namespace k7m::inspector {

// True when `stream` is connected to a terminal (not a file or a pipe).
bool is_terminal(std::FILE* stream);

// Makes `stream` pass bytes through unchanged: a binary format written to
// standard output must not have its line feeds turned into CR LF.
void write_bytes_unchanged(std::FILE* stream);

// A reader that goes away (qel dump … | head) must end qel as an exception
// (OutputClosed), not as a signal that leaves a segment behind.
void survive_a_closed_reader();

}  // namespace k7m::inspector

namespace k7m::inspector {

// Writes out what standard output still buffers; throws InspectorError with
// the system's reason when any of it could not be written (a full disk, a
// closed descriptor), so that lost output is never a success; OutputClosed
// when no one reads it any more.
void finish_standard_output();

}  // namespace k7m::inspector
