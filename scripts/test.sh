#!/usr/bin/env bash
# What CI runs. Installs what is missing, checks the formatting of the C and
# C++ sources and lints the Python code (scripts/lint-python.sh); configures,
# builds and runs every test (the HTML docs among them) and the demo; runs the
# Python suite again through runners (K7M_ISOLATE=1), and on the newest stack
# from the registry, against the wheel
# that pip makes of a clean clone (scripts/test-python-registry.sh; REGISTRY=0
# leaves it out); then the static checks on the build: clang-tidy
# (scripts/tidy.py, TIDY=0 leaves it out) and the viewer's JavaScript
# (scripts/lint-js.sh, JSLINT=0 leaves it out). Then the same build and tests
# with AddressSanitizer and UndefinedBehaviorSanitizer (SANITIZE=0 leaves it
# out, SANITIZE_BUILD_DIR names its build), the client's tests with
# ThreadSanitizer (TSAN=0, TSAN_BUILD_DIR), the fuzz targets' smoke run
# (scripts/fuzz.sh smoke; FUZZ=0, FUZZ_BUILD_DIR) and last the Windows build
# under Wine (scripts/windows.sh; WINDOWS=0). Ends with the time each pass took.
# BUILD_DIR and CMAKE_ARGS may be set to build elsewhere or with other options.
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
# The project's warnings are errors here, in the clang build of the fuzz
# targets and in the Windows cross build below, so that GCC, clang and
# MinGW's GCC all keep the tree free of them.
CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 build_and_test "$build" "${launcher[@]}" -DQEL_WERROR=ON ${CMAKE_ARGS:-}
# The README's main job, on the build just tested: it must end with its
# first look from Python.
BUILD_DIR=$build bash "$root/scripts/demo.sh" > "$build/demo.log" 2>&1
grep -q "The same file from Python" "$build/demo.log" || {
    cat "$build/demo.log"
    echo "test.sh: demo.sh did not show the Python package at work" >&2
    exit 1
}
# Where npm is here and the front end is not turned off, the demo builds it.
if command -v npm > /dev/null && grep -q '^QEL_BUILD_VIEWER_FRONTEND:BOOL=ON' "$build/CMakeCache.txt" &&
    ! grep -q "in the browser viewer (its front end is built)" "$build/demo.log"; then
    cat "$build/demo.log"
    echo "test.sh: npm is here, but demo.sh did not build the viewer's front end" >&2
    exit 1
fi
passed "build and tests"
# The Python suite again through runners (K7M_ISOLATE=1 makes it every
# File's default transport), so that both transports answer its tests alike.
K7M_ISOLATE=1 ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^python_'
passed "Python suite through runners"
if [[ ${REGISTRY:-1} != 0 ]]; then
    BUILD_DIR=$build bash "$root/scripts/test-python-registry.sh"
    passed "Python package from the registry"
fi
# Sources found clean before are known from a cache ($K7M_CACHE_DIR/clang-tidy):
# only what changed is checked again.
if [[ ${TIDY:-1} != 0 ]]; then
    /usr/bin/python3 "$root/scripts/tidy.py" --build "$build" --jobs "$jobs"
    passed "clang-tidy"
fi
if [[ ${JSLINT:-1} != 0 ]]; then
    BUILD_DIR=$build bash "$root/scripts/lint-js.sh"
    passed "JavaScript lint"
fi
if [[ ${SANITIZE:-1} != 0 ]]; then
    # Benchmarks are no use with the sanitizers; every finding ends the test.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        build_and_test "$sanitize_build" ${CMAKE_ARGS:-} -DQEL_SANITIZE=ON -DQEL_BUILD_BENCH=OFF
    passed "sanitizers"
fi
# k7m::File promises that threads may share it: the client's tests (label
# client) and what they start, built alone with ThreadSanitizer. Every report
# fails the test that caused it.
if [[ ${TSAN:-1} != 0 ]]; then
    tsan_build=${TSAN_BUILD_DIR:-$root/build-tsan}
    cmake -S "$root" -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        ${CMAKE_ARGS:-} -DQEL_TSAN=ON -DQEL_BUILD_BENCH=OFF
    cmake --build "$tsan_build" -j "$jobs" --target k7m_client_tests
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
        ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" -L client
    passed "ThreadSanitizer"
fi
# The fuzz targets' smoke run (a few seconds each on the committed corpus) in a
# clang build of their own.
if [[ ${FUZZ:-1} != 0 ]]; then
    # The fuzz build too treats the project's warnings as errors.
    FUZZ_CMAKE_ARGS=-DQEL_WERROR=ON BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build-fuzz} \
        bash "$root/scripts/fuzz.sh" smoke
    passed "fuzz smoke run"
fi
# The Windows cross build under Wine; WINDOWS=0 leaves it out.
if [[ ${WINDOWS:-1} != 0 ]]; then
    WINDOWS_CMAKE_ARGS=-DQEL_WERROR=ON LINUX_BUILD_DIR=$build bash "$root/scripts/windows.sh"
    passed "Windows"
fi
printf "test.sh, time per pass:"; printf " %s;" "${times[@]}"; echo
