#!/usr/bin/env bash
# Builds everything, writes one sample result file per program type and shows
# qel (info, ls, dump, export) at work on one of them through the runner.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
samples="$build/samples"
mkdir -p "$samples"
"$build/tools/sample_files/qel_sample_files" "$samples"
file=${1:-$samples/tirpan.qel}
show() { echo; echo "\$ qel $*"; "$build/bin/qel" "$@"; }
show info "$file"
show ls --long "$file"
show dump "$file" 'TNPRES[0]'
show export "$file" "$samples/tirpan.h5"
echo; echo "HDF5 file: $samples/tirpan.h5"
