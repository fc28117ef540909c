#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGUMENTS...]: runs a cross-built Windows program
# under Wine in the Wine prefix PREFIX, quietly and without a display.
#
# Address randomisation is turned off for it and every process it starts:
# Wine's loader is a fixed-address program whose heap Linux places anywhere in
# the gigabyte above it, and about one start in a thousand put that heap over
# the page Wine must map at 0x7ffe0000 ("failed to map the shared user data"),
# so the program, or a runner it started, failed before its first instruction.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
exec setarch "$(uname -m)" --addr-no-randomize wine "$@"
