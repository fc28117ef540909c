#!/usr/bin/env bash
# The Windows x86-64 build: installs what is missing (MinGW-w64, Wine),
# cross-builds the runner, the library, the client and their tests into
# build-windows/, makes a Wine prefix there with the shared directory
# C:/ProgramData/Veltra/temp, and runs the tests under Wine. When the Linux
# build exists (build/bin/k7m_client), both clients also read the same sample
# files and must print the same.
# WINDOWS_BUILD_DIR and LINUX_BUILD_DIR (BUILD_DIR) name other folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${LINUX_BUILD_DIR:-${BUILD_DIR:-$root/build}}
jobs=$(nproc)
started=$SECONDS

packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64 wine
          googletest libboost1.81-dev cmake make)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
installed=$SECONDS

# Wine's state lives in the build folder only, quiet and without a display.
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$build"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
mkdir -p "$WINEPREFIX/drive_c/ProgramData/Veltra/temp"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/windows/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_BENCH=OFF -DQEL_FUZZ=OFF
cmake --build "$build" -j "$jobs"
built=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The same sample files through the Linux and the Windows client and runner.
if [ -x "$linux_build/bin/k7m_client" ] && [ -x "$linux_build/tools/sample_files/qel_sample_files" ]; then
    samples=$build/samples
    rm -rf "$samples"
    "$linux_build/tools/sample_files/qel_sample_files" "$samples" >/dev/null
    pulls=()
    for n in $(seq 1 120); do pulls+=(--pull-n "$n"); done
    mkdir -p "$samples/linux" "$samples/windows"
    for sample in "$samples"/*.qel; do
        name=$(basename "$sample")
        # Opening may convert a file in place: each client gets its own copy.
        cp "$sample" "$samples/linux/$name"
        cp "$sample" "$samples/windows/$name"
        "$linux_build/bin/k7m_client" --values 100000 "${pulls[@]}" "$samples/linux/$name" |
            sed "s#$samples/linux/##g; s/K7M_[0-9a-f-]*/K7M_<uuid>/g" >"$samples/$name.linux.txt"
        wine "$build/bin/k7m_client.exe" --values 100000 "${pulls[@]}" "$samples/windows/$name" |
            tr -d '\r' | sed "s#$samples/windows/##g; s/K7M_[0-9a-f-]*/K7M_<uuid>/g" \
            >"$samples/$name.windows.txt"
        if ! cmp -s "$samples/$name.linux.txt" "$samples/$name.windows.txt"; then
            echo "Linux and Windows answers differ for $name:"
            diff "$samples/$name.linux.txt" "$samples/$name.windows.txt" | head -20
            exit 1
        fi
        echo "same answers on Linux and Windows: $name ($(wc -l <"$samples/$name.linux.txt") lines)"
    done
else
    echo "no Linux build in $linux_build: the Linux/Windows comparison is left out"
fi
echo "windows.sh: packages $((installed - started)) s, build $((built - installed)) s," \
     "tests $((SECONDS - built)) s"
