// Numbered output units: the channels the library writes its lines to.
// Unit 6 is the process's standard output (the same stream the runner replies
// on); other units are scratch files opened by number and deleted on close.
#pragma once

#include <string>
#include <string_view>

namespace qel::platform {

inline constexpr int kStandardOutput = 6;

// Writes one record followed by a line end. Standard output is flushed at
// once (a client waits for the line); a scratch unit keeps its records in its
// buffer until unit_contents or unit_close, the only ways to its file. Unit 0
// and units that are not open take the write silently.
void unit_write(int unit, std::string_view record);

// Opens `unit` as a new scratch file for sequential output (an open unit is
// closed first). Returns 0 or a positive error code.
int unit_open_scratch(int unit);

// Closes `unit`, deleting its scratch file. A unit that is not open is no error.
// Returns 0 or a positive error code.
int unit_close(int unit);

bool unit_is_open(int unit);

// Everything written so far to a scratch unit (empty for other units).
std::string unit_contents(int unit);

}  // namespace qel::platform
