// Whether anyone can still read what the runner writes to standard output.
#pragma once

namespace k7m {

// True when standard output is a pipe or terminal whose reading end is gone
// (the client ended); false while it may be read, or when this system cannot
// tell.
bool standard_output_reader_gone();

}  // namespace k7m
