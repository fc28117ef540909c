# `cpack -G DEB` in the build folder: one Debian package per install component
# (names in debian_names.cmake), everything under /usr. Dependencies on the
# system's shared libraries come from dpkg-shlibdeps; those between the
# packages and on Python are named here.
set(CPACK_PACKAGE_NAME k7m)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${K7M_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${K7M_COMPONENTS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE k7m)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the result library, which dpkg-shlibdeps finds in the
# build tree (it is not in their packages); the dependency on its package is
# named below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${K7M_BIN_DIR})
set(same_version "(= ${PROJECT_VERSION})")
foreach(component IN LISTS K7M_COMPONENTS)
    string(TOUPPER ${component} C)
    set(CPACK_DEBIAN_${C}_PACKAGE_NAME ${K7M_DEBIAN_NAME_${component}})
endforeach()

# The result library. dpkg-shlibdeps is not run for it: CPack would then also
# write maintainer scripts that call ldconfig, which the trigger below does.
# Its own dependencies (the C and C++ run-time) are found by
# shlib_dependencies.cmake when cpack runs; its shlibs file tells other
# packages which package provides the SONAME.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "reader of QEL result files, shared library
The result library qelutility_mod opens the result files of structural-analysis
programs (QEL files), recalls their descriptive data and answers queries about
their header, names, load steps and arrays through a C interface.")
configure_file(shlibs.in ${CMAKE_CURRENT_BINARY_DIR}/runtime/shlibs @ONLY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/runtime/shlibs ${CMAKE_CURRENT_BINARY_DIR}/runtime/triggers)
configure_file(shlib_dependencies.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/shlib_dependencies.cmake.gen
    @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack_project_config.cmake
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/shlib_dependencies.cmake.gen)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_project_config.cmake)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${K7M_DEBIAN_NAME_runtime} ${same_version}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkgconf")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "reader of QEL result files, development files
The C header and pkg-config file of the result library qelutility_mod, the
static C++ client library k7m::File with its headers, which reads result files
through the runner, and the CMake package k7m for both.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${K7M_DEBIAN_NAME_runtime} ${same_version}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "reader of QEL result files, runner and inspector
The runner k7m_runner serves a QEL result file to one client over a line
protocol and shared memory. The inspector qel shows what a file holds, prints
an array's values as text, CSV, JSON or npy, exports every array into HDF5 and
compares two files within tolerances, as a regression gate.")

if(TARGET k7m_python_extension)
    # The extension is built for one Python version; it starts the runner.
    string(REPLACE "." ";" python_version ${K7M_PYTHON_VERSION})
    list(GET python_version 0 major)
    list(GET python_version 1 minor)
    math(EXPR next_minor "${minor} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${K7M_PYTHON_VERSION}~), python3 (<< ${major}.${next_minor}), python3-numpy, ${K7M_DEBIAN_NAME_tools} ${same_version}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-xarray, python3-matplotlib, python3-tornado")
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "reader of QEL result files, Python package
The Python package k7m gives the arrays of QEL result files as numpy arrays
without copying them, and reads many files at once on Dask.")
    # Byte code that Python writes beside the modules goes with the package.
    set(K7M_PYTHON_PACKAGE_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${K7M_INSTALL_PYTHONDIR}/k7m)
    configure_file(prerm.in ${CMAKE_CURRENT_BINARY_DIR}/python/prerm @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/python/prerm)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
include(CPack)
