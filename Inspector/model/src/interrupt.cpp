/*
 * Turns SIGINT and SIGTERM into a flag while an InterruptCatcher lives; long work polls it through
 * stop_if_interrupted, which throws so that the stack unwinds normally.
 */
#include "model/interrupt.hpp"

#include <csignal>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace {

volatile std::sig_atomic_t interrupt_seen = 0;

// Sets a flag and no more, because a signal handler may do very little, and throwing is not among
// it.
extern "C" void note_interrupt(int) {
    interrupt_seen = 1;
}

}  // namespace

InterruptCatcher::InterruptCatcher()
    : previous_interrupt_(std::signal(SIGINT, note_interrupt)),
      previous_terminate_(std::signal(SIGTERM, note_interrupt)) {}

InterruptCatcher::~InterruptCatcher() {
    std::signal(SIGINT, previous_interrupt_);
    std::signal(SIGTERM, previous_terminate_);
}

bool interrupted() {
    return interrupt_seen != 0;
}

void stop_if_interrupted() {
    if (interrupted()) throw InspectorError("interrupted");
}

}  // namespace k7m::inspector
