#include <poll.h>
#include <unistd.h>

#include "output_reader.hpp"

namespace k7m {

// The writing end of a pipe whose readers are all gone polls as an error; a
// terminal that hung up, as a hang-up. Nothing is written.
bool standard_output_reader_gone() {
    pollfd out{STDOUT_FILENO, 0, 0};
    if (::poll(&out, 1, 0) != 1) return false;
    return (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace k7m
