#!/usr/bin/env bash
# Builds the runner, the library, the client and the sample-file writer (no
# tests, no benchmarks), writes one sample result file per program type and
# shows a client session with the runner on one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)" --target k7m_runner qelutility_mod k7m_client qel_sample_files
samples="$build/samples"
mkdir -p "$samples"
"$build/tools/sample_files/qel_sample_files" "$samples"
echo
"$build/bin/k7m_client" --qelnums TNPRES --pull 0 TNPRES "${1:-$samples/tirpan.qel}"
if [ -f "$build/python/k7m/__init__.py" ]; then
    echo
    echo "The same file from Python (Python/examples/first_look.py):"
    PYTHONPATH="$build/python" /usr/bin/python3 "$root/Python/examples/first_look.py" "${1:-$samples/tirpan.qel}"
fi
