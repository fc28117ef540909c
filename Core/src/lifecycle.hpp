// Start and end of the library's use for one result file.
#pragma once

namespace qel::core {

// Stores the path (at most 259 bytes) and opens the scratch error channel.
// An accepted path starts from an empty context: nothing of the file before
// stays to be answered for this one.
void qelutility_init(const char* path);

// Closes the error channel; everything else is left as it is.
void qelutility_finalize();

}  // namespace qel::core
