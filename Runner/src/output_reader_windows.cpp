#include "output_reader.hpp"

namespace k7m {

// An anonymous pipe's writing end cannot be asked about its reader without
// writing to it; the runner keeps its last segment as before.
bool standard_output_reader_gone() {
    return false;
}

}  // namespace k7m
