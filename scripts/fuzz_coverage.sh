#!/usr/bin/env bash
# The source lines and branches of the project that a fuzz target's inputs reach:
#   bash scripts/fuzz_coverage.sh TARGET [INPUT_DIR...]
# Builds the fuzz targets a second time with clang's source coverage in
# BUILD_DIR (default build-fuzz-coverage), runs every input of
# fuzz/corpus/TARGET, fuzz/regressions/TARGET and each INPUT_DIR once, and
# prints llvm-cov's report for the project's own sources (the fuzz harnesses,
# tests and system headers left out). HTML=DIR writes the annotated sources
# there as well. SOURCES="Runner Protocol" limits the report to those folders of
# the repository: a target links more than it is there to test (fuzz_writers
# links the whole client library, say), which would only dilute the totals.
# fuzz_commands reads its prepared files from QEL_FUZZ_FILES, as in
# scripts/fuzz.sh; its library is counted too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz_coverage.sh TARGET [INPUT_DIR...]}
shift
build=${BUILD_DIR:-$root/build-fuzz-coverage}
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQEL_FUZZ=ON -DQEL_FUZZ_COVERAGE=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF > /dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "$target" > /dev/null

inputs=("$root/fuzz/corpus/$target")
[ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
for dir in "$@"; do
    [ -d "$dir" ] || { echo "fuzz_coverage.sh: no folder $dir" >&2; exit 2; }
done
inputs+=("$@")
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
# One input per line on the command line would overflow it for large corpora.
find "${inputs[@]}" -type f | sort | xargs -d '\n' -n 500 env \
    LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/fuzz/$target" -close_fd_mask=1 \
    > "$profiles/log" 2>&1 || { tail -n 20 "$profiles/log"; exit 1; }
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"

objects=("$build/fuzz/$target")
[ "$target" = fuzz_commands ] && objects+=(-object "$(find "$build" -name 'libqelutility_mod.so*' -type f | head -1)")
ignore='(/fuzz/|/tests/|^/usr/)'
sources=()
for s in ${SOURCES:-}; do sources+=("$root/$s"); done
llvm-cov-14 report "${objects[@]}" -instr-profile="$profiles/merged.profdata" \
    -ignore-filename-regex="$ignore" "${sources[@]}"
if [ -n "${HTML:-}" ]; then
    llvm-cov-14 show "${objects[@]}" -instr-profile="$profiles/merged.profdata" \
        -ignore-filename-regex="$ignore" -format=html -output-dir="$HTML" "${sources[@]}"
    echo "annotated sources: $HTML/index.html"
fi
