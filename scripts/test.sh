#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the sources, configures,
# builds and runs every test; then does the same with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build directory. Ends with the time
# each pass took.
# BUILD_DIR and CMAKE_ARGS may be set to build elsewhere or with other options;
# SANITIZE_BUILD_DIR names the sanitizer build, and SANITIZE=0 leaves it out.
# Then the fuzz targets' smoke run (FUZZ=0 leaves it out, FUZZ_BUILD_DIR names
# its build). The main build's Python tests run again on the newest stack from the
# registry, against the wheel that pip makes of a clean clone
# (scripts/test-python-registry.sh; REGISTRY=0 leaves it out), and the Python code is
# linted (scripts/lint-python.sh). Last comes the Windows build under Wine
# (scripts/windows.sh); WINDOWS=0 leaves it out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sanitize_build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=$(nproc)
times=()
passed() {  # what, seconds since the last mark
    times+=("$1 $((SECONDS - mark)) s")
    mark=$SECONDS
}
mark=$SECONDS
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/check-format.sh"
bash "$root/scripts/lint-python.sh"
passed "packages, format and Python lint"

build_and_test() {  # build directory, extra CMake arguments...
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Through ccache, so that the wheel's build (test-python-registry.sh) gets
# back what this one compiled; paths are taken relative to the tree.
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The project's warnings are errors here and in the clang build of the fuzz
# targets below, so that GCC and clang both keep the tree free of them.
CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 build_and_test "$build" "${launcher[@]}" -DQEL_WERROR=ON ${CMAKE_ARGS:-}
# The README's main job, on the build just tested: it must end with its
# first look from Python.
BUILD_DIR=$build bash "$root/scripts/demo.sh" > "$build/demo.log" 2>&1
grep -q "The same file from Python" "$build/demo.log" || {
    cat "$build/demo.log"
    echo "test.sh: demo.sh did not show the Python package at work" >&2
    exit 1
}
passed "build and tests"
if [[ ${REGISTRY:-1} != 0 ]]; then
    BUILD_DIR=$build bash "$root/scripts/test-python-registry.sh"
    passed "Python package from the registry"
fi
if [[ ${SANITIZE:-1} != 0 ]]; then
    # Benchmarks are no use with the sanitizers; every finding ends the test.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        build_and_test "$sanitize_build" ${CMAKE_ARGS:-} -DQEL_SANITIZE=ON -DQEL_BUILD_BENCH=OFF
    passed "sanitizers"
fi
# The fuzz targets' smoke run (a few seconds each on the committed corpus) in a
# clang build of their own; FUZZ=0 leaves it out.
if [[ ${FUZZ:-1} != 0 ]]; then
    fuzz_build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQEL_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF -DQEL_WERROR=ON
    cmake --build "$fuzz_build" -j "$jobs"
    ctest --test-dir "$fuzz_build" --output-on-failure -L fuzz
    passed "fuzz smoke run"
fi
# The Windows cross build under Wine; WINDOWS=0 leaves it out.
if [[ ${WINDOWS:-1} != 0 ]]; then
    LINUX_BUILD_DIR=$build bash "$root/scripts/windows.sh"
    passed "Windows"
fi
printf "test.sh, time per pass:"; printf " %s;" "${times[@]}"; echo
