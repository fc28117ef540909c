#!/usr/bin/env bash
# windows_under_load.sh [PASSES]: the Windows test pass (the CTest programs
# under Wine and the comparison with Linux) run PASSES times in a row (20)
# while one busy process per processor competes with it, to show that no wait
# in the tests depends on a quiet machine. Needs a finished scripts/windows.sh
# (build-windows/ and build/). Prints each pass's time and result; a failed
# pass's output is kept in build-windows/under-load/pass-N.log.
# WINDOWS_BUILD_DIR and LINUX_BUILD_DIR name other folders; LOAD=0 runs
# without the busy processes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${LINUX_BUILD_DIR:-$root/build}
passes=${1:-20}
logs=$build/under-load
mkdir -p "$logs"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix in $build: run scripts/windows.sh" >&2; exit 1; }

hogs=()
stop_all() {
    [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap stop_all EXIT
if [[ ${LOAD:-1} != 0 ]]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        hogs+=($!)
    done
fi
wineserver -p
"$root/windows/wine-run.sh" "$WINEPREFIX" cmd.exe /c exit

failed=0
for pass in $(seq "$passes"); do
    started=$SECONDS
    log=$logs/pass-$pass.log
    if ctest --test-dir "$build" --output-on-failure -j "$(nproc)" >"$log" 2>&1 &&
        "$root/windows/compare-with-linux.sh" "$linux_build/bin" "$build/bin" \
            "$linux_build/tools/sample_files/qel_sample_files" "$build/compared" >>"$log" 2>&1; then
        echo "pass $pass: passed in $((SECONDS - started)) s, load $(cut -d' ' -f1-3 /proc/loadavg)"
        rm -f "$log"
    else
        echo "pass $pass: FAILED after $((SECONDS - started)) s, output in $log"
        failed=$((failed + 1))
    fi
done
echo "windows_under_load.sh: $failed of $passes passes failed"
[ "$failed" -eq 0 ]
