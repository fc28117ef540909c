#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# BUILD_DIR and CMAKE_ARGS may be set to build elsewhere or with other options
# (for instance CMAKE_ARGS=-DQEL_SANITIZE=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
