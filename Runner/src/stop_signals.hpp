// SIGTERM, SIGHUP and SIGINT ask the runner to stop (on Windows: Ctrl+C,
// Ctrl+Break, a raised SIGTERM and the console's closing events, with the
// command loop's blocked read cancelled instead). The handler only notes
// the signal and points standard input at an empty source, so that a command
// loop waiting for its next line (or about to) finds its input ended; an
// acknowledgement wait ends within its two seconds and then looks at
// stop_signal(). The runner then tears down as after EXIT and ends with
// 128 + the signal.
#pragma once

namespace k7m {

// Installs the handlers; the program calls it once, before anything else.
void catch_stop_signals();

// The signal that asked the runner to stop, or 0.
int stop_signal();

}  // namespace k7m
