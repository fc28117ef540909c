#!/usr/bin/env bash
# Executions per second of one fuzz target from two fuzz builds, side by side:
#   bash scripts/fuzz_side_by_side.sh TARGET RUNS BUILD_BEFORE BUILD_AFTER [SEED_DIR...]
# Each build's target executes RUNS inputs ROUNDS times (default 3), the builds
# alternating, from the committed corpus (fuzz/corpus/TARGET) and any SEED_DIR,
# with the same libFuzzer seed, size limit and dictionary (DICT, if given),
# under nice -n 19, new inputs going to a scratch folder. The rate is per second
# of processor time (user + system of the target and the processes it waited
# for, such as fuzz_replies' stand-in runner), so that other work on a shared
# machine does not skew the comparison; wall-clock rates are shown too.
# REPLAY=1 runs no fuzzing: each build executes every input of the committed
# corpus and the SEED_DIRs RUNS times, so that both run exactly the same
# inputs (the fuzzing loop's mutations, and with them the sizes of the inputs,
# drift apart with each build's coverage).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: fuzz_side_by_side.sh TARGET RUNS BUILD_BEFORE BUILD_AFTER [SEED_DIR...]"
target=${1:?$usage}
count=${2:?$usage}
before=${3:?$usage}
after=${4:?$usage}
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TIMEFORMAT='%R %U %S'
inputs=()
if [ "${REPLAY:-0}" = 1 ]; then
    mapfile -t inputs < <(find "$root/fuzz/corpus/$target" "$@" -type f | sort)
fi
for round in $(seq "${ROUNDS:-3}"); do
    for build in before after; do
        dir=$before
        [ "$build" = after ] && dir=$after
        rm -rf "$scratch/corpus" && mkdir "$scratch/corpus"
        if [ "${REPLAY:-0}" = 1 ]; then
            { time nice -n 19 "$dir/fuzz/$target" -runs="$count" -close_fd_mask=1 \
                "${inputs[@]}" > "$scratch/log" 2>&1; } 2> "$scratch/time"
            # Each input once per run; libFuzzer reports each input once.
            executed=$(($(grep -c '^Executed ' "$scratch/log") * count))
        else
            { time nice -n 19 "$dir/fuzz/$target" -seed=1 -max_len=65536 -runs="$count" \
                -close_fd_mask=1 -print_final_stats=1 ${DICT:+-dict="$DICT"} \
                "$scratch/corpus" "$root/fuzz/corpus/$target" "$@" > "$scratch/log" 2>&1; } \
                2> "$scratch/time"
            executed=$(awk '/^stat::number_of_executed_units/ {print $2}' "$scratch/log")
        fi
        edges=$(grep -oE 'cov: [0-9]+' "$scratch/log" | tail -1 | awk '{print $2}' || true)
        read -r real user sys < "$scratch/time"
        awk -v t="$target" -v r="$round" -v b="$build" -v n="$executed" -v real="$real" \
            -v e="${edges:--}" -v cpu="$(echo "$user + $sys" | bc)" 'BEGIN {
            printf "%s round %s %s: %d executions, %.1f s processor, %.0f/s of processor, %.0f/s wall, %s edges\n",
                   t, r, b, n, cpu, n / cpu, n / real, e }'
    done
done
