#!/usr/bin/env bash
# Runs fuzz targets for a given time each: bash scripts/fuzz.sh TARGET SECONDS
#   TARGET: fuzz_qellib | fuzz_library | fuzz_commands | fuzz_writers | fuzz_replies |
#           fuzz_diff | all
# (all: every target in turn, SECONDS each). Builds the targets with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in BUILD_DIR if
# needed, writes the seeds and the dictionary, and runs each target under
# nice -n 19 on the committed corpus (fuzz/corpus/<target>) and the seeds. The
# grown corpus, findings and logs stay outside the repository, in
# RUN_DIR/<target> (default: fuzz-runs beside the checkout). MERGE=1 afterwards
# minimises the committed corpus with what the run found, keeping inputs of at
# most COMMIT_MAX_BYTES (default 8192) so that it stays small: larger ones are
# mostly mutated seeds, which are made afresh for every run, and stay in RUN_DIR. Extra libFuzzer
# options may follow the seconds (for instance -jobs=1 or a reproducer file).
# QEL_FUZZ_INPUT=disk runs the file targets on inputs written to disk, the
# old way, for a comparison of rates. JOBS=N (default 1) runs N processes of
# the target at once (libFuzzer's fork mode, one corpus), so that a campaign
# uses the machine's processors; -runs then counts the executions of them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
seconds=${2:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
shift 2
all=(fuzz_qellib fuzz_library fuzz_commands fuzz_writers fuzz_replies fuzz_diff)
case "$target" in
    all) targets=("${all[@]}") ;;
    fuzz_qellib | fuzz_library | fuzz_commands | fuzz_writers | fuzz_replies | fuzz_diff)
        targets=("$target") ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-$root/build-fuzz}
runs=${RUN_DIR:-$(dirname "$root")/fuzz-runs}

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQEL_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF
fi
# One build at a time in the shared build directory, when two runs start together.
flock "$build/.fuzz-build.lock" nice -n 19 cmake --build "$build" -j1 --target "${targets[@]}" \
    qel_fuzz_seeds

seeds=$runs/seeds
rm -rf "$seeds"
# The reference corpus (QEL_CORPUS_DIR of the build) adds seeds when it is there.
corpus=$(sed -n 's/^QEL_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt")
"$build/fuzz/qel_fuzz_seeds" files "$seeds/files" ${corpus:+"$corpus"}
"$build/fuzz/qel_fuzz_seeds" commands "$seeds/commands"
"$build/fuzz/qel_fuzz_seeds" replies "$seeds/replies"
"$build/fuzz/qel_fuzz_seeds" dictionary "$seeds/dictionary"

status=0
for t in "${targets[@]}"; do
    out=$runs/$t
    committed=$root/fuzz/corpus/$t
    seed_args=("$seeds/files")
    [ "$t" = fuzz_commands ] && seed_args=("$seeds/commands")
    # These start from the committed corpus alone: any bytes are an input.
    case "$t" in fuzz_writers | fuzz_diff) seed_args=() ;; esac
    # Replies that answer every question, so that mutations start deep in a conversation.
    [ "$t" = fuzz_replies ] && seed_args=("$seeds/replies")
    # The inputs of past findings (fuzz/regressions/<target>) always take part.
    [ -d "$root/fuzz/regressions/$t" ] && seed_args+=("$root/fuzz/regressions/$t")
    mkdir -p "$out/corpus" "$out/findings" "$committed"
    log=$out/run-$(date +%Y%m%d-%H%M%S).log
    # Standard output is closed (-close_fd_mask=1): the library prints its
    # messages there and would flood the log.
    started=$(date +%s)
    fork=()
    if [ "${JOBS:-1}" -gt 1 ]; then
        # Its inputs name the runner's shared objects, which processes running
        # side by side would make and remove under each other.
        if [ "$t" = fuzz_replies ]; then
            echo "fuzz_replies runs as one process (JOBS ignored)" >&2
        else
            fork=(-fork="$JOBS")
        fi
    fi
    set +e
    QEL_FUZZ_FILES=$seeds/files nice -n 19 "$build/fuzz/$t" "${fork[@]}" \
        -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
        -dict="$seeds/dictionary" -artifact_prefix="$out/findings/" "$@" \
        "$out/corpus" "$committed" "${seed_args[@]}" 2>&1 | tee "$log" |
        grep -E '^#[0-9]+(: | +(pulse|DONE))|ERROR|SUMMARY|artifact|CRASH'
    rc=${PIPESTATUS[0]}
    set -e
    ended=$(date +%s)
    # One process states its executions and edges at the end. Fork mode counts
    # the executions of every process in its report lines ("#N: cov: ..."),
    # but its "cov" is another count: one process replaying the corpus gives
    # the edges a run of one process would report.
    if [ ${#fork[@]} -gt 0 ]; then
        executions=$(grep -oE '^#[0-9]+: ' "$log" | tail -1 | tr -dc 0-9)
        replay=$(mktemp -d)
        edges=$(QEL_FUZZ_FILES=$seeds/files nice -n 19 "$build/fuzz/$t" -runs=0 -close_fd_mask=1 \
            "$replay" "$out/corpus" "$committed" "${seed_args[@]}" 2>&1 |
            grep -oE 'INITED cov: [0-9]+' | awk '{print $3}' || true)
        rm -rf "$replay"
    else
        executions=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
        edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
    fi
    echo "$t: ${executions:-?} executions in $((ended - started)) s," \
        "$(( ${executions:-0} / (ended - started > 0 ? ended - started : 1) ))/s," \
        "${edges:-?} edges, exit status $rc, log $log"
    ls "$out/findings" | sed 's/^/finding: /'
    [ "$rc" -ne 0 ] && status=$rc
    if [ "${MERGE:-0}" = 1 ] && [ "$rc" -eq 0 ]; then
        # The smallest set of inputs that keeps every feature, in place of the committed one.
        fresh=$out/merged
        rm -rf "$fresh" && mkdir -p "$fresh"
        QEL_FUZZ_FILES=$seeds/files nice -n 19 "$build/fuzz/$t" -merge=1 -close_fd_mask=1 \
            "$fresh" "$committed" "$out/corpus" "${seed_args[@]}" > "$out/merge.log" 2>&1
        find "$fresh" -type f -size +"${COMMIT_MAX_BYTES:-8192}"c -delete
        rm -rf "$committed" && mv "$fresh" "$committed"
        echo "$t: committed corpus now $(ls "$committed" | wc -l) inputs, $(du -sh "$committed" | cut -f1)"
    fi
done
exit "$status"
