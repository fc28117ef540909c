#!/usr/bin/env bash
# Builds the runner and the soak test and runs the long session of mixed
# commands, printing its command count and the runner's resident memory,
# descriptors and shared objects at start and end.
# BUILD_DIR and CMAKE_ARGS as for scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)" --target soak_test k7m_runner
ctest --test-dir "$build" -L soak --verbose
