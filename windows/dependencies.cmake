# What the Windows cross build takes from the build machine instead of from
# packages built for the target: Boost's header-only parts from Debian's
# headers, GoogleTest compiled from Debian's sources, and Wine to run the
# programs (included by the top-level CMakeLists.txt before any target).

# The folder of Wine's prefix for every program the build runs (test
# discovery, ctest); scripts/windows.sh creates it with the shared directory.
set(QEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix of the cross-built tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${QEL_WINE_PREFIX})

# Boost: only the boost/ folder of the host's headers, never /usr/include as a
# whole (its C library headers are not the target's).
set(QEL_BOOST_HEADERS /usr/include/boost CACHE PATH "Boost headers used by the cross build")
set(qel_boost_root ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${qel_boost_root})
file(CREATE_LINK ${QEL_BOOST_HEADERS} ${qel_boost_root}/boost SYMBOLIC)
file(STRINGS ${QEL_BOOST_HEADERS}/version.hpp qel_boost_line REGEX "#define BOOST_LIB_VERSION ")
string(REGEX REPLACE ".*\"([0-9]+)_([0-9]+).*" "\\1.\\2.0" qel_boost_version "${qel_boost_line}")
# As on the host, every target finds them (some tests use Boost without
# naming it as a dependency).
include_directories(SYSTEM ${qel_boost_root})
add_library(qel_boost_headers INTERFACE)
# Windows headers without min/max macros.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# Boost.Interprocess removes a named object's file by a rename whose new name
# it writes past a one-element array; GCC's loop optimisations, assuming that
# cannot happen, would break the removal (the files of a runner's mutex and
# condition would stay after EXIT).
add_compile_options(-fno-aggressive-loop-optimizations)
# Boost.UUID's random seed comes from bcrypt; Boost.Interprocess's Windows
# layer calls advapi32.
target_link_libraries(qel_boost_headers INTERFACE advapi32 bcrypt)
add_library(Boost::headers ALIAS qel_boost_headers)

# CLI11 is header-only: the host's headers serve the target as they are.
set(QEL_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11 headers used by the cross build")
set(qel_cli11_root ${CMAKE_BINARY_DIR}/cli11-headers)
file(MAKE_DIRECTORY ${qel_cli11_root})
file(CREATE_LINK ${QEL_CLI11_HEADERS} ${qel_cli11_root}/CLI SYMBOLIC)
add_library(qel_cli11_headers INTERFACE)
target_include_directories(qel_cli11_headers SYSTEM INTERFACE ${qel_cli11_root})
add_library(CLI11::CLI11 ALIAS qel_cli11_headers)

# HDF5 built for the target from Debian's sources by windows/hdf5-mingw.sh
# (scripts/windows.sh passes its prefix). Without it qel is built without its
# export command: the host's HDF5 must never be taken for the target's.
set(QEL_HDF5_MINGW_PREFIX "" CACHE PATH "HDF5 built for MinGW-w64 (windows/hdf5-mingw.sh)")
if(QEL_HDF5_MINGW_PREFIX)
    include(${CMAKE_CURRENT_LIST_DIR}/hdf5-mingw.cmake)
else()
    set(CMAKE_DISABLE_FIND_PACKAGE_HDF5 TRUE)
endif()
# The Python package is built for the host's interpreter only.
set(QEL_BUILD_PYTHON OFF)

# GoogleTest from Debian's sources, built for the target.
set(QEL_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(QEL_BUILD_TESTS)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# find_package() of these finds the targets above (checked before any
# other place, also in module mode).
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/boost-config.cmake
     "set(Boost_FOUND TRUE)\nset(Boost_VERSION ${qel_boost_version})\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/boost-config-version.cmake
     "set(PACKAGE_VERSION ${qel_boost_version})\n"
     "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
     "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
     "else()\n  set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "set(GTest_FOUND TRUE)\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/cli11-config.cmake "set(CLI11_FOUND TRUE)\n")
