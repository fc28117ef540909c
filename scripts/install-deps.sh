#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, only when
# missing. `install-deps.sh --windows`: those of the Windows cross build
# instead (MinGW-w64, Wine), without recommended packages (for Wine, a
# desktop's worth); nsis makes the installer, groff renders the manual pages
# as text for it. libhdf5-dev names the HDF5 version built for the target
# from Debian's sources (dpkg-dev unpacks them), with the target's zlib for its
# deflate filter; numpy and h5py read back what the Windows qel writes.
set -euo pipefail
recommends=()
if [ "${1:-}" = --windows ]; then
    packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64
              wine nsis groff-base googletest libboost1.81-dev cmake make
              libhdf5-dev libz-mingw-w64-dev dpkg-dev python3-numpy python3-h5py)
    recommends=(--no-install-recommends)
else
    packages=(g++ cmake make clang-format-14 googletest libgtest-dev libgmock-dev libbenchmark-dev
              libboost1.81-dev
              python3 python3-dev pybind11-dev python3-numpy python3-pytest python3-dask
              python3-distributed python3-h5py python3-xarray python3-h5netcdf python3-netcdf4 netcdf-bin
              python3-matplotlib gcc libcli11-dev libhdf5-dev strace
              python3-tornado python3-selenium python3-pil chromium chromium-driver
              python3-zarr python3-fsspec python3-aiohttp
              dpkg-dev file pkgconf lintian man-db clang-14 libclang-rt-14-dev llvm-14 ccache
              clang-tidy-14 python3-sphinx python3-myst-parser)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${recommends[@]}" "${missing[@]}"
fi
