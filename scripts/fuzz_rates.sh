#!/usr/bin/env bash
# Executions per second of the file targets with inputs written to disk (the
# old way) and served from memory, side by side: bash scripts/fuzz_rates.sh RUNS
# Each target executes RUNS inputs ROUNDS times (default 2) in each mode, the
# modes alternating, from the same seeds with the same libFuzzer seed and input
# size limit, one run at a time under nice -n 19. The rate is per second of
# the process's own processor time (user + system), so that other work on a
# shared machine does not skew the comparison; wall-clock rates are shown too.
# Needs the targets and seeds of scripts/fuzz.sh (BUILD_DIR, RUN_DIR as there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:?usage: fuzz_rates.sh RUNS}
build=${BUILD_DIR:-$root/build-fuzz}
runs=${RUN_DIR:-$(dirname "$root")/fuzz-runs}
seeds=$runs/seeds/files
[ -d "$seeds" ] || { echo "no seeds at $seeds: run scripts/fuzz.sh first" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TIMEFORMAT='%R %U %S'
for t in fuzz_qellib fuzz_library; do
    for round in $(seq "${ROUNDS:-2}"); do
        for mode in disk memory; do
            rm -rf "$scratch/corpus" && mkdir "$scratch/corpus"
            { time QEL_FUZZ_INPUT=$mode nice -n 19 "$build/fuzz/$t" -seed=1 -max_len=65536 \
                -runs="$count" -close_fd_mask=1 -print_final_stats=1 \
                "$scratch/corpus" "$seeds" > "$scratch/log" 2>&1; } 2> "$scratch/time"
            executed=$(awk '/^stat::number_of_executed_units/ {print $2}' "$scratch/log")
            read -r real user sys < "$scratch/time"
            awk -v t="$t" -v r="$round" -v m="$mode" -v n="$executed" -v real="$real" \
                -v cpu="$(echo "$user + $sys" | bc)" 'BEGIN {
                printf "%s round %s %s: %d executions, %.1f s processor, %.1f/s of processor, %.1f/s wall\n",
                       t, r, m, n, cpu, n / cpu, n / real }'
        done
    done
done
