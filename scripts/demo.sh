#!/usr/bin/env bash
# Builds what the main job needs (the runner, the library, qel, the sample-file
# writer and, when configured, the Python package and the viewer's front end
# (where npm is there); no tests, no benchmarks), writes one sample result file
# per program type and shows qel (info, ls, dump, export) and the Python
# package at work on one of them through the runner.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
targets=(k7m_runner qelutility_mod qel qel_sample_files)
# The list of targets is read whole before it is searched: a search that ends
# early would break the pipe and fail the listing under pipefail.
known_targets=$(cmake --build "$build" --target help)
python=0
if grep -q '^\.\.\. k7m_python_extension' <<<"$known_targets"; then
    targets+=(k7m_python_extension)
    python=1
fi
viewer=0
if grep -q '^\.\.\. k7m_viewer_frontend' <<<"$known_targets"; then
    targets+=(k7m_viewer_frontend)
    viewer=1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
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
echo
if [ "$python" = 1 ]; then
    echo "The same file from Python (Python/examples/first_look.py):"
    # The interpreter the build found for the package (cmake/python.cmake).
    interpreter=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
    PYTHONPATH="$build/python" "$interpreter" "$root/Python/examples/first_look.py" "$file"
else
    echo "(This build has no Python package: configured with -DQEL_BUILD_PYTHON=OFF or a sanitizer.)"
fi
if [ "$viewer" = 1 ]; then
    echo
    echo "The same file in the browser viewer (its front end is built):"
    echo "    PYTHONPATH=$build/python /usr/bin/python3 -m k7m view $file"
elif [ "$python" = 1 ]; then
    if command -v npm >/dev/null; then
        why="configured with -DQEL_BUILD_VIEWER_FRONTEND=OFF, or node is missing"
    else
        why="npm is not installed"
    fi
    echo "(The viewer's front end is not built: $why; python3 -m k7m view serves its API only.)"
fi
