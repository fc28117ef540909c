#!/usr/bin/env bash
# hdf5-mingw.sh: HDF5's C library and its high-level part, built statically
# for Windows x86-64 with MinGW-w64 from Debian's own source package of the
# host's libhdf5-dev version, with Debian's zlib for MinGW-w64 (static) as its
# deflate filter. Prints the install prefix on its last line.
#
# The sources come through apt-get with a private deb-src list, lists and
# cache (the machine's apt configuration stays as it is); apt checks the
# archive's signature and every file's hash. The result is kept in
# $K7M_CACHE_DIR (default ~/.cache/k7m) under a folder named by the versions,
# so only the first run builds it. Build programs that HDF5 runs to learn the
# target's types run under Wine. HDF5_JOBS sets the build's parallelism (default: one
# job per processor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=$(dpkg-query -W -f='${Version}' libhdf5-dev 2>/dev/null) ||
    { echo "hdf5-mingw.sh: libhdf5-dev is not installed: its version picks the sources" >&2; exit 1; }
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null) ||
    { echo "hdf5-mingw.sh: libz-mingw-w64-dev is not installed: HDF5's deflate filter needs it" >&2; exit 1; }
mingw_root=/usr/x86_64-w64-mingw32
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
cache=${K7M_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/k7m}/hdf5-$version-zlib-$zlib_version-x86_64-w64-mingw32
prefix=$cache/prefix
# Builds in several checkouts of one machine share the cache: one builds, the
# others wait for it.
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache/work
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/src"

# A sources list of its own, read by this apt-get only.
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian $suite main" >"$work/apt/sources.list"
apt_options=(-o "Dir::Etc::sourcelist=$work/apt/sources.list"
             -o "Dir::Etc::sourceparts=$work/apt/parts"
             -o "Dir::State::Lists=$work/apt/lists"
             -o "Dir::Cache=$work/apt/cache")
# As root, apt downloads as its own user, who cannot write in a root's cache.
[ "$(id -u)" -ne 0 ] || apt_options+=(-o "APT::Sandbox::User=root")
echo "hdf5-mingw.sh: fetching the sources of hdf5 $version"
apt-get "${apt_options[@]}" -qq update
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source "hdf5=$version" >/dev/null)
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'hdf5-*' | head -1)
[ -f "$source_dir/CMakeLists.txt" ] ||
    { echo "hdf5-mingw.sh: no CMake build in the sources ($source_dir)" >&2; exit 1; }

# Wine runs the build's own programs in a prefix of their own.
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineboot --init >/dev/null 2>&1
wineserver --wait

echo "hdf5-mingw.sh: building hdf5 $version for MinGW-w64 (once; kept in $cache)"
# HDF5 1.10 includes sys/wait.h with unistd.h, which MinGW-w64 has without
# it; nothing of it is used on Windows, so an empty one stands in.
mkdir -p "$work/compat/sys"
echo "/* empty: MinGW-w64 has none, HDF5 uses none of it on Windows */" \
    >"$work/compat/sys/wait.h"

# A configuration check writes its answer into the current folder, where
# the build folder's CMake code reads it.
mkdir -p "$work/build"
cd "$work/build"
nice -n 19 cmake -S "$source_dir" -B "$work/build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh;$WINEPREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-I$work/compat" \
    -DBUILD_SHARED_LIBS=OFF -DONLY_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DHDF5_BUILD_HL_LIB=ON -DHDF5_BUILD_TOOLS=OFF -DHDF5_BUILD_EXAMPLES=OFF \
    -DHDF5_BUILD_CPP_LIB=OFF -DHDF5_BUILD_FORTRAN=OFF -DHDF5_BUILD_JAVA=OFF \
    -DHDF5_ENABLE_Z_LIB_SUPPORT=ON -DZLIB_INCLUDE_DIR="$mingw_root/include" \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DHDF5_ENABLE_SZIP_SUPPORT=OFF \
    -DHDF5_ENABLE_THREADSAFE=OFF -DHDF5_ENABLE_PARALLEL=OFF \
    -DHDF5_GENERATE_HEADERS=OFF >"$work/configure.log" 2>&1 ||
    { tail -40 "$work/configure.log" >&2; exit 1; }
nice -n 19 cmake --build "$work/build" -j "${HDF5_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 ||
    { tail -40 "$work/install.log" >&2; exit 1; }
wineserver -k || true
touch "$prefix/done"
rm -rf "$work"
echo "$prefix"
