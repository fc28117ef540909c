// Interrupts (Ctrl-C, SIGTERM) end qel between two steps instead of at once,
// so that every step cleans up after itself: the segment of a pull is removed,
// a temporary output file is deleted, and the runner is told to exit.
#pragma once

namespace k7m::inspector {

// Catches interrupts while it lives; the previous handlers come back after.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  private:
    void (*previous_interrupt_)(int);
    void (*previous_terminate_)(int);
};

bool interrupted();

// Throws InspectorError("interrupted") once an interrupt came.
void stop_if_interrupted();

}  // namespace k7m::inspector
