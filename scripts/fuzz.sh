#!/usr/bin/env bash
# Runs one fuzz target for a given time: bash scripts/fuzz.sh TARGET SECONDS
#   TARGET: fuzz_qellib | fuzz_library | fuzz_commands | fuzz_diff
# Builds the targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in BUILD_DIR if needed, writes the seeds, and runs the target under
# nice -n 19. Seeds, findings and the grown corpus stay outside the repository,
# in RUN_DIR/<target> (default: fuzz-runs beside the checkout). Extra libFuzzer options may
# follow the seconds (for instance -jobs=1 or a reproducer file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
seconds=${2:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
shift 2
case "$target" in
    fuzz_qellib | fuzz_library | fuzz_commands | fuzz_diff) ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-$root/build-fuzz}
runs=${RUN_DIR:-$(dirname "$root")/fuzz-runs}

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQEL_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF
fi
# One build at a time in the shared build directory, when two runs start together.
flock "$build/.fuzz-build.lock" nice -n 19 cmake --build "$build" -j2 --target "$target" qel_fuzz_seeds

out=$runs/$target
seeds=$out/seeds
rm -rf "$seeds"
# The reference corpus (QEL_CORPUS_DIR of the build) adds seeds when it is there.
corpus=$(sed -n 's/^QEL_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt")
"$build/fuzz/qel_fuzz_seeds" files "$seeds/files" ${corpus:+"$corpus"}
"$build/fuzz/qel_fuzz_seeds" commands "$seeds/commands"
seed_dir=$seeds/files
[ "$target" = fuzz_commands ] && seed_dir=$seeds/commands
# The value comparison starts from nothing: any bytes are two arrays.
[ "$target" = fuzz_diff ] && seed_dir=$seeds/diff && mkdir -p "$seed_dir"

mkdir -p "$out/corpus" "$out/findings"
log=$out/run-$(date +%Y%m%d-%H%M%S).log
# Standard output is closed (-close_fd_mask=1): the library prints its
# messages there and would flood the log.
started=$(date +%s)
set +e
QEL_FUZZ_FILES=$seeds/files nice -n 19 "$build/fuzz/$target" \
    -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$out/findings/" "$@" "$out/corpus" "$seed_dir" 2>&1 | tee "$log" |
    grep -E '^#[0-9]+ +(pulse|DONE)|ERROR|SUMMARY|artifact'
status=${PIPESTATUS[0]}
set -e
ended=$(date +%s)
executions=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
echo "$target: ${executions:-?} executions in $((ended - started)) s, exit status $status, log $log"
ls "$out/findings" | sed 's/^/finding: /'
exit "$status"
