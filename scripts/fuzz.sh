#!/usr/bin/env bash
# The fuzz targets (clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; CMake option QEL_FUZZ), one subcommand per job:
#
#   fuzz.sh run TARGET|all SECONDS [libFuzzer options...]
#   fuzz.sh smoke
#   fuzz.sh coverage TARGET [INPUT_DIR...]
#   fuzz.sh rates RUNS
#   fuzz.sh compare TARGET RUNS BUILD_BEFORE BUILD_AFTER [SEED_DIR...]
#
# TARGET: fuzz_qellib | fuzz_library | fuzz_file | fuzz_commands | fuzz_writers |
# fuzz_replies | fuzz_diff. Each subcommand configures its clang build the same
# way when it is not there yet (smoke every time, so that it follows the tree):
# BUILD_DIR (default build-fuzz; for coverage build-fuzz-coverage, the same
# build with clang's source coverage), with FUZZ_CMAKE_ARGS added to its CMake
# options.
#
# run: each target (all: every one in turn) for SECONDS, under nice -n 19, on
# the committed corpus (fuzz/corpus/<target>), the inputs of past findings
# (fuzz/regressions/<target>) and the seeds, with the dictionary; extra
# libFuzzer options (-runs=N, -jobs=1, a reproducer file) follow the seconds.
# The grown corpus, findings and logs stay outside the repository, in
# RUN_DIR/<target> (default: fuzz-runs beside the checkout). MERGE=1 afterwards
# minimises the committed corpus with what the run found, keeping inputs of at
# most COMMIT_MAX_BYTES (default 8192) so that it stays small: larger ones are
# mostly mutated seeds, which are made afresh for every run, and stay in
# RUN_DIR. QEL_FUZZ_INPUT=disk runs the file targets on inputs written to disk,
# the old way, for a comparison of rates. JOBS=N (default 1) runs N processes
# of the target at once (libFuzzer's fork mode, one corpus), so that a campaign
# uses the machine's processors; -runs then counts the executions of them all.
#
# smoke: builds every target and runs each for a few seconds on its corpus and
# past findings (ctest -L fuzz), as scripts/test.sh does.
#
# coverage: the source lines and branches of the project that a target's
# inputs reach. Runs every input of fuzz/corpus/TARGET,
# fuzz/regressions/TARGET and each INPUT_DIR once in the coverage build and
# prints llvm-cov's report for the project's own sources (the fuzz harnesses,
# tests and system headers left out). HTML=DIR writes the annotated sources
# there as well. SOURCES="Runner Protocol" limits the report to those folders
# of the repository: a target links more than it is there to test
# (fuzz_writers links the whole client library, say), which would only dilute
# the totals. fuzz_commands reads its prepared files from QEL_FUZZ_FILES, as in
# run; its library is counted too.
#
# rates: executions per second of the file targets with inputs written to disk
# (the old way) and served from memory, side by side. Each target executes RUNS
# inputs ROUNDS times (default 2) in each mode, the modes alternating, from the
# same seeds (those of run, in RUN_DIR) with the same libFuzzer seed and input
# size limit.
#
# compare: executions per second of one target from two fuzz builds, side by
# side. Each build's target executes RUNS inputs ROUNDS times (default 3), the
# builds alternating, from the committed corpus and any SEED_DIR, with the same
# libFuzzer seed, size limit and dictionary (DICT, if given), new inputs going
# to a scratch folder. REPLAY=1 runs no fuzzing: each build executes every
# input of the committed corpus and the SEED_DIRs RUNS times, so that both run
# exactly the same inputs (the fuzzing loop's mutations, and with them the
# sizes of the inputs, drift apart with each build's coverage).
#
# rates and compare run one process at a time under nice -n 19 and give the
# rate per second of processor time (user + system of the target and the
# processes it waited for, such as fuzz_replies' stand-in runner), so that
# other work on a shared machine does not skew the comparison; wall-clock
# rates are shown too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets_all=(fuzz_qellib fuzz_library fuzz_file fuzz_commands fuzz_writers fuzz_replies fuzz_diff)
usage() {
    sed -n '5,9s/^#   //p' "$0" >&2
    exit 2
}
runs=${RUN_DIR:-$(dirname "$root")/fuzz-runs}
seeds=$runs/seeds

# The one configure step: a clang build of the targets alone, in $1, with any
# further CMake options; a build already there is left as it is unless
# $reconfigure is 1.
reconfigure=0
configure() {
    local dir=$1
    shift
    [ -f "$dir/CMakeCache.txt" ] && [ "$reconfigure" != 1 ] && return
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQEL_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF "$@" ${FUZZ_CMAKE_ARGS:-} > /dev/null
}

target_names() {  # TARGET|all: the targets named
    case "$1" in
        all) echo "${targets_all[@]}" ;;
        fuzz_qellib | fuzz_library | fuzz_file | fuzz_commands | fuzz_writers | fuzz_replies | fuzz_diff)
            echo "$1" ;;
        *) echo "unknown target: $1" >&2; exit 2 ;;
    esac
}

# Builds the targets named and the seed writer in $1, then writes the seeds and
# the dictionary into $seeds (the reference corpus, QEL_CORPUS_DIR of the build,
# adds seeds when it is there).
build_with_seeds() {
    local dir=$1
    shift
    # One build at a time in a shared build directory, when two runs start together.
    flock "$dir/.fuzz-build.lock" nice -n 19 cmake --build "$dir" -j1 --target "$@" qel_fuzz_seeds
    rm -rf "$seeds"
    local corpus
    corpus=$(sed -n 's/^QEL_CORPUS_DIR:PATH=//p' "$dir/CMakeCache.txt")
    "$dir/fuzz/qel_fuzz_seeds" files "$seeds/files" ${corpus:+"$corpus"}
    "$dir/fuzz/qel_fuzz_seeds" commands "$seeds/commands"
    "$dir/fuzz/qel_fuzz_seeds" replies "$seeds/replies"
    "$dir/fuzz/qel_fuzz_seeds" dictionary "$seeds/dictionary"
}

# Runs a target's command (the rest of the arguments) once, its output in
# $scratch/log and its times in $scratch/time, with a fresh scratch corpus.
timed() {
    rm -rf "$scratch/corpus" && mkdir "$scratch/corpus"
    local TIMEFORMAT='%R %U %S'
    { time nice -n 19 "$@" > "$scratch/log" 2>&1; } 2> "$scratch/time"
}

# One line of rates: label, executions, edges (or -), from $scratch/time.
rate_line() {
    local real user sys
    read -r real user sys < "$scratch/time"
    awk -v label="$1" -v n="$2" -v e="$3" -v real="$real" -v cpu="$(echo "$user + $sys" | bc)" 'BEGIN {
        printf "%s: %d executions, %.1f s processor, %.1f/s of processor, %.1f/s wall%s\n",
               label, n, cpu, n / cpu, n / real, (e == "" ? "" : ", " e " edges") }'
}

executed_units() {
    awk '/^stat::number_of_executed_units/ {print $2}' "$scratch/log"
}

seed_folders() {  # target: the folders of seeds it starts from, besides its corpus
    local t=$1 folders=("$seeds/files")
    [ "$t" = fuzz_commands ] && folders=("$seeds/commands")
    # These start from the committed corpus alone: any bytes are an input.
    case "$t" in fuzz_writers | fuzz_diff) folders=() ;; esac
    # Replies that answer every question, so that mutations start deep in a conversation.
    [ "$t" = fuzz_replies ] && folders=("$seeds/replies")
    # The inputs of past findings (fuzz/regressions/<target>) always take part.
    [ -d "$root/fuzz/regressions/$t" ] && folders+=("$root/fuzz/regressions/$t")
    echo "${folders[@]}"
}

command_run() {
    local which=${1:-} seconds=${2:-}
    [ -n "$which" ] && [ -n "$seconds" ] || usage
    shift 2
    target_names "$which" > /dev/null
    local targets
    read -r -a targets <<<"$(target_names "$which")"
    local build=${BUILD_DIR:-$root/build-fuzz}
    configure "$build"
    build_with_seeds "$build" "${targets[@]}"
    local status=0 t
    for t in "${targets[@]}"; do
        local out=$runs/$t committed=$root/fuzz/corpus/$t seed_args
        read -r -a seed_args <<<"$(seed_folders "$t")"
        mkdir -p "$out/corpus" "$out/findings" "$committed"
        local log
        log=$out/run-$(date +%Y%m%d-%H%M%S).log
        # Standard output is closed (-close_fd_mask=1): the library prints its
        # messages there and would flood the log.
        local started ended rc executions edges fork=()
        started=$(date +%s)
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
            local replay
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
            local fresh=$out/merged
            rm -rf "$fresh" && mkdir -p "$fresh"
            QEL_FUZZ_FILES=$seeds/files nice -n 19 "$build/fuzz/$t" -merge=1 -close_fd_mask=1 \
                "$fresh" "$committed" "$out/corpus" "${seed_args[@]}" > "$out/merge.log" 2>&1
            find "$fresh" -type f -size +"${COMMIT_MAX_BYTES:-8192}"c -delete
            rm -rf "$committed" && mv "$fresh" "$committed"
            echo "$t: committed corpus now $(ls "$committed" | wc -l) inputs, $(du -sh "$committed" | cut -f1)"
        fi
    done
    return "$status"
}

command_smoke() {
    local build=${BUILD_DIR:-$root/build-fuzz}
    reconfigure=1
    configure "$build"
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" --output-on-failure -L fuzz
}

command_coverage() {
    local target=${1:-}
    [ -n "$target" ] || usage
    target_names "$target" > /dev/null
    shift
    local build=${BUILD_DIR:-$root/build-fuzz-coverage}
    configure "$build" -DQEL_FUZZ_COVERAGE=ON
    cmake --build "$build" -j "$(nproc)" --target "$target" > /dev/null
    local inputs=("$root/fuzz/corpus/$target") dir
    [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
    for dir in "$@"; do
        [ -d "$dir" ] || { echo "fuzz.sh coverage: no folder $dir" >&2; exit 2; }
    done
    inputs+=("$@")
    local profiles=$scratch
    # One input per line on the command line would overflow it for large corpora.
    find "${inputs[@]}" -type f | sort | xargs -d '\n' -n 500 env \
        LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/fuzz/$target" -close_fd_mask=1 \
        > "$profiles/log" 2>&1 || { tail -n 20 "$profiles/log"; exit 1; }
    llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
    local objects=("$build/fuzz/$target")
    [ "$target" = fuzz_commands ] &&
        objects+=(-object "$(find "$build" -name 'libqelutility_mod.so*' -type f | head -1)")
    local ignore='(/fuzz/|/tests/|^/usr/)' sources=() s
    for s in ${SOURCES:-}; do sources+=("$root/$s"); done
    llvm-cov-14 report "${objects[@]}" -instr-profile="$profiles/merged.profdata" \
        -ignore-filename-regex="$ignore" "${sources[@]}"
    if [ -n "${HTML:-}" ]; then
        llvm-cov-14 show "${objects[@]}" -instr-profile="$profiles/merged.profdata" \
            -ignore-filename-regex="$ignore" -format=html -output-dir="$HTML" "${sources[@]}"
        echo "annotated sources: $HTML/index.html"
    fi
}

command_rates() {
    local count=${1:-}
    [ -n "$count" ] || usage
    local build=${BUILD_DIR:-$root/build-fuzz} t round mode
    configure "$build"
    build_with_seeds "$build" fuzz_qellib fuzz_library
    for t in fuzz_qellib fuzz_library; do
        for round in $(seq "${ROUNDS:-2}"); do
            for mode in disk memory; do
                timed env QEL_FUZZ_INPUT=$mode "$build/fuzz/$t" -seed=1 -max_len=65536 \
                    -runs="$count" -close_fd_mask=1 -print_final_stats=1 \
                    "$scratch/corpus" "$seeds/files"
                rate_line "$t round $round $mode" "$(executed_units)" ""
            done
        done
    done
}

command_compare() {
    local target=${1:-} count=${2:-} before=${3:-} after=${4:-}
    [ -n "$target" ] && [ -n "$count" ] && [ -n "$before" ] && [ -n "$after" ] || usage
    target_names "$target" > /dev/null
    shift 4
    local inputs=() round build dir executed edges
    if [ "${REPLAY:-0}" = 1 ]; then
        mapfile -t inputs < <(find "$root/fuzz/corpus/$target" "$@" -type f | sort)
    fi
    for round in $(seq "${ROUNDS:-3}"); do
        for build in before after; do
            dir=$before
            [ "$build" = after ] && dir=$after
            if [ "${REPLAY:-0}" = 1 ]; then
                timed "$dir/fuzz/$target" -runs="$count" -close_fd_mask=1 "${inputs[@]}"
                # Each input once per run; libFuzzer reports each input once.
                executed=$(($(grep -c '^Executed ' "$scratch/log") * count))
            else
                timed "$dir/fuzz/$target" -seed=1 -max_len=65536 -runs="$count" \
                    -close_fd_mask=1 -print_final_stats=1 ${DICT:+-dict="$DICT"} \
                    "$scratch/corpus" "$root/fuzz/corpus/$target" "$@"
                executed=$(executed_units)
            fi
            edges=$(grep -oE 'cov: [0-9]+' "$scratch/log" | tail -1 | awk '{print $2}' || true)
            rate_line "$target round $round $build" "$executed" "${edges:--}"
        done
    done
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
subcommand=${1:-}
[ $# -gt 0 ] && shift
case "$subcommand" in
    run | smoke | coverage | rates | compare) "command_$subcommand" "$@" ;;
    *) usage ;;
esac
