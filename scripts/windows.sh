#!/usr/bin/env bash
# The Windows x86-64 build: installs what is missing (MinGW-w64, Wine),
# builds HDF5 for the target once (windows/hdf5-mingw.sh, cached outside the
# build folder), cross-builds the runner, the library, the client, qel and
# their tests into build-windows/, makes a Wine prefix there with the shared
# directory C:/ProgramData/Veltra/temp, and runs the tests under Wine. When the Linux
# build exists (build/bin/qel), the Linux and the Windows qel also read the
# same sample files and must answer the same. Last, cpack makes the installer
# and the ZIP, and windows/installer-test.sh tries them in a fresh prefix.
# WINDOWS_BUILD_DIR and LINUX_BUILD_DIR (BUILD_DIR) name other folders; JOBS
# sets the parallelism of the build and the tests (default: one per processor);
# WINDOWS_CMAKE_ARGS are added to the cross build's CMake arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${LINUX_BUILD_DIR:-${BUILD_DIR:-$root/build}}
jobs=${JOBS:-$(nproc)}
started=$SECONDS

bash "$root/scripts/install-deps.sh" --windows
installed=$SECONDS
hdf5_prefix=$(bash "$root/windows/hdf5-mingw.sh" | tail -n 1)
hdf5_built=$SECONDS

# Wine's state lives in the build folder only, quiet and without a display:
# wine-prefix-fresh, in which only Wine itself has run, made once and copied
# by the installer's tests, and the tests' wine-prefix, a copy of it with the
# shared directory.
fresh=$build/wine-prefix-fresh
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$build"
if [ ! -f "$fresh/.made" ]; then
    echo "creating the fresh Wine prefix $fresh"
    rm -rf "$fresh"
    WINEPREFIX=$fresh wineboot --init >/dev/null 2>&1
    WINEPREFIX=$fresh wineserver --wait
    # The first session after wineboot still rewrites some of Wine's own keys.
    "$root/windows/wine-run.sh" "$fresh" cmd.exe /c exit
    WINEPREFIX=$fresh wineserver --wait
    touch "$fresh/.made"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    cp -a "$fresh" "$WINEPREFIX"
fi
mkdir -p "$WINEPREFIX/drive_c/ProgramData/Veltra/temp"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/windows/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_BENCH=OFF -DQEL_FUZZ=OFF \
    -DQEL_HDF5_MINGW_PREFIX="$hdf5_prefix" ${WINDOWS_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
built=$SECONDS
# One Wine session for all tests and the comparison: a wineserver left to end
# 3 s after its last program makes the next program boot the session's
# services again, which under load stalls every Wine program for tens of
# seconds in the middle of other tests' waits.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
"$root/windows/wine-run.sh" "$WINEPREFIX" cmd.exe /c exit
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The same sample files through the Linux and the Windows qel and runner.
if [ -x "$linux_build/bin/qel" ] && [ -x "$linux_build/tools/sample_files/qel_sample_files" ]; then
    "$root/windows/compare-with-linux.sh" "$linux_build/bin" "$build/bin" \
        "$linux_build/tools/sample_files/qel_sample_files" "$build/compared"
else
    echo "no Linux build in $linux_build: the Linux/Windows comparison is left out"
fi
tested=$SECONDS
# The installer and the ZIP, made and tried in a prefix of their own.
JOBS=$jobs "$root/windows/installer-test.sh" "$build" "$fresh"
echo "windows.sh: packages $((installed - started)) s, HDF5 $((hdf5_built - installed)) s," \
     "build $((built - hdf5_built)) s," \
     "tests $((tested - built)) s, installer $((SECONDS - tested)) s"
