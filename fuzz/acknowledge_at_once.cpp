// Stands in for the runner's acknowledgement wait in the command fuzzer: there
// is no client process to notify the named condition, and a real wait would
// spend two seconds on every list. Linked ahead of the runner library, so the
// archive's own wait is not pulled in.
#include "handshake.hpp"

namespace k7m {

bool await_acknowledgement(boost::interprocess::named_condition&, NamedLock&,
                           std::chrono::milliseconds) {
    return true;
}

}  // namespace k7m
