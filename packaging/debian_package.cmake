# `cpack -G DEB` in the build folder: one package, k7m, with everything the
# install rules lay out under /usr. Its dependencies on shared libraries come
# from dpkg-shlibdeps; the Python package's needs are named by hand.
set(CPACK_PACKAGE_NAME ${K7M_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of QEL result files: library, runner, qel and Python package")
set(CPACK_PACKAGE_DESCRIPTION
    "The result library qelutility_mod (C interface, CMake package and pkg-config
file), the runner k7m_runner that serves it to clients, the inspector and HDF5
exporter qel, the runner's client library with its headers, and the Python
package k7m.")
set(CPACK_PACKAGE_CONTACT "k7m maintainers <k7m-maintainers@localhost>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The runner links the library of this same package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

if(TARGET k7m_python_extension)
    # The extension is built for one Python version.
    string(REPLACE "." ";" python_version ${K7M_PYTHON_VERSION})
    list(GET python_version 0 major)
    list(GET python_version 1 minor)
    math(EXPR next_minor "${minor} + 1")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "python3 (>= ${K7M_PYTHON_VERSION}~), python3 (<< ${major}.${next_minor}), python3-numpy")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-xarray, python3-matplotlib, python3-tornado")
    # Byte code that Python writes beside the modules goes with the package.
    set(K7M_PYTHON_PACKAGE_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${K7M_INSTALL_PYTHONDIR}/k7m)
    configure_file(prerm.in ${CMAKE_CURRENT_BINARY_DIR}/prerm @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/prerm)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
# Building against the package: the client's headers need Boost's.
string(APPEND CPACK_DEBIAN_PACKAGE_SUGGESTS ", libboost1.81-dev, pkgconf")
string(REGEX REPLACE "^, " "" CPACK_DEBIAN_PACKAGE_SUGGESTS "${CPACK_DEBIAN_PACKAGE_SUGGESTS}")

set(CPACK_GENERATOR DEB)
include(CPack)
