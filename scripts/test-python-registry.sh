#!/usr/bin/env bash
# The Python package as a pip user gets it, on the newest stack from the
# registry: a fresh virtual environment (scripts/python-venv.sh, with
# scripts/requirements/registry-stack.txt: numpy 2, xarray, Dask, pandas,
# h5py, zarr 3...), `pip install` of a clean clone of this commit with every extra,
# then the Python suite (tests/Python) against the installed wheel.
# BUILD_DIR names the CMake build whose sample-file and fixture writers and
# qel the tests use (default: build). The wheel's C++ is compiled through ccache when
# it is there, so that what the CMake build compiled is not compiled again;
# the viewer's front end is left out of this wheel (the CMake build's tests
# cover it; VIEWER=1 builds it here too).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$build/python-registry
for tool in tools/sample_files/qel_sample_files tests/Inspector/qel_inspector_fixtures bin/qel; do
    [[ -x $build/$tool ]] || { echo "test-python-registry.sh: no $build/$tool: build first" >&2; exit 1; }
done

rm -rf "$work/clone"
mkdir -p "$work"
git clone -q "$root" "$work/clone"
python=$(bash "$root/scripts/python-venv.sh" "$work/venv" "$root/scripts/requirements/registry-stack.txt" --fresh)

settings=(-C cmake.define.QEL_BUILD_VIEWER_FRONTEND=$([[ ${VIEWER:-0} == 1 ]] && echo ON || echo OFF))
if command -v ccache > /dev/null; then
    # What test.sh's build compiled, ccache hands back: the same compiler
    # and flags (build type, generator) and the same paths relative to the
    # tree (the build folder in the clone where test.sh's is in the sources).
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    # The warnings as errors as well when the build has them (test.sh's).
    werror=$(sed -n 's/^QEL_WERROR:BOOL=//p' "$build/CMakeCache.txt")
    settings+=(-C cmake.define.CMAKE_CXX_COMPILER_LAUNCHER=ccache -C cmake.build-type=RelWithDebInfo
               -C build-dir="$work/clone/build" -C cmake.define.QEL_WERROR=${werror:-OFF})
    export CXX=${compiler:-${CXX:-c++}} CMAKE_GENERATOR="Unix Makefiles"
    export CCACHE_BASEDIR=$work/clone CCACHE_NOHASHDIR=1
fi
"$python" -m pip install -q --disable-pip-version-check "${settings[@]}" "$work/clone[xarray,dask,viewer,plot,refs]"
"$python" -m pip list --disable-pip-version-check 2>/dev/null |
    grep -iE '^(k7m|numpy|xarray|dask|distributed|pandas|h5py|pybind11|zarr|fsspec) ' | tr -s ' ' | paste -sd ';' |
    sed 's/^/test-python-registry.sh: /'

# The suite of the clone, from a folder outside it: `import k7m` is the
# installed package, nothing of the build tree.
corpus=$(sed -n 's/^QEL_CORPUS_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
cd "$work"
env -u PYTHONPATH QEL_SAMPLE_FILES="$build/tools/sample_files/qel_sample_files" \
    QEL_FIXTURES="$build/tests/Inspector/qel_inspector_fixtures" QEL_PROGRAM="$build/bin/qel" \
    QEL_FORGED_BIG_FILE="$build/tests/Python/qel_forged_big_file" QEL_CORPUS_DIR="$corpus" \
    PYTHONDONTWRITEBYTECODE=1 \
    "$python" -m pytest -q -rs -p no:cacheprovider -n 2 --dist loadfile "$work/clone/tests/Python"
