#!/usr/bin/env bash
# Executions per second of the file targets with inputs written to disk (the
# old way) and served from memory, side by side: bash scripts/fuzz_rates.sh SECONDS
# Each target runs ROUNDS times (default 2) in each mode, the modes alternating,
# from the same seeds with the same libFuzzer seed and input size limit, one
# run at a time under nice -n 19. Needs the targets and seeds of scripts/fuzz.sh
# (BUILD_DIR, RUN_DIR as there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz_rates.sh SECONDS}
build=${BUILD_DIR:-$root/build-fuzz}
runs=${RUN_DIR:-$(dirname "$root")/fuzz-runs}
seeds=$runs/seeds/files
[ -d "$seeds" ] || { echo "no seeds at $seeds: run scripts/fuzz.sh first" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for t in fuzz_qellib fuzz_library; do
    for round in $(seq "${ROUNDS:-2}"); do
        for mode in disk memory; do
            rm -rf "$scratch/corpus" && mkdir "$scratch/corpus"
            rate=$(QEL_FUZZ_INPUT=$mode nice -n 19 "$build/fuzz/$t" -seed=1 -max_len=65536 \
                -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
                "$scratch/corpus" "$seeds" 2>&1 | awk '/^stat::average_exec_per_sec/ {print $2}')
            echo "$t round $round $mode: ${rate:-?} executions/s"
        done
    done
done
