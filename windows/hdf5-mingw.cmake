# HDF5's C library and its high-level part for the target, static, from the
# prefix windows/hdf5-mingw.sh installed: imported under the names the host's
# FindHDF5 gives them (hdf5::hdf5, hdf5::hdf5_hl, HDF5::HDF5), and found by
# find_package(HDF5 ...) through a redirect.
set(qel_hdf5 ${QEL_HDF5_MINGW_PREFIX})
foreach(file lib/libhdf5.a lib/libhdf5_hl.a include/hdf5.h include/H5pubconf.h)
    if(NOT EXISTS ${qel_hdf5}/${file})
        message(FATAL_ERROR "QEL_HDF5_MINGW_PREFIX=${qel_hdf5} has no ${file}: "
                            "run windows/hdf5-mingw.sh for it")
    endif()
endforeach()
file(STRINGS ${qel_hdf5}/include/H5pubconf.h qel_hdf5_line REGEX "#define H5_VERSION ")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" qel_hdf5_version "${qel_hdf5_line}")

add_library(hdf5::hdf5 STATIC IMPORTED GLOBAL)
# The Windows libraries HDF5 calls (sockets for its time and host names,
# shell paths for its plugin folder).
set_target_properties(hdf5::hdf5 PROPERTIES
    IMPORTED_LOCATION ${qel_hdf5}/lib/libhdf5.a
    INTERFACE_INCLUDE_DIRECTORIES ${qel_hdf5}/include
    INTERFACE_LINK_LIBRARIES "ws2_32;wsock32;shlwapi")
add_library(hdf5::hdf5_hl STATIC IMPORTED GLOBAL)
set_target_properties(hdf5::hdf5_hl PROPERTIES
    IMPORTED_LOCATION ${qel_hdf5}/lib/libhdf5_hl.a
    INTERFACE_LINK_LIBRARIES hdf5::hdf5)
add_library(HDF5::HDF5 INTERFACE IMPORTED GLOBAL)
set_target_properties(HDF5::HDF5 PROPERTIES INTERFACE_LINK_LIBRARIES hdf5::hdf5)

# As FindHDF5 answers: the high-level library joins HDF5::HDF5 when asked for.
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/hdf5-config.cmake
     "set(HDF5_FOUND TRUE)\n"
     "set(HDF5_VERSION ${qel_hdf5_version})\n"
     "set(HDF5_C_FOUND TRUE)\nset(HDF5_HL_FOUND TRUE)\n"
     "set(HDF5_INCLUDE_DIRS ${qel_hdf5}/include)\n"
     "set(HDF5_LIBRARIES hdf5::hdf5)\nset(HDF5_C_LIBRARIES hdf5::hdf5)\n"
     "set(HDF5_HL_LIBRARIES hdf5::hdf5_hl)\nset(HDF5_C_HL_LIBRARIES hdf5::hdf5_hl)\n"
     "if(\"HL\" IN_LIST HDF5_FIND_COMPONENTS)\n"
     "  set_property(TARGET HDF5::HDF5 APPEND PROPERTY INTERFACE_LINK_LIBRARIES hdf5::hdf5_hl)\n"
     "  list(APPEND HDF5_LIBRARIES hdf5::hdf5_hl)\n"
     "endif()\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/hdf5-config-version.cmake
     "set(PACKAGE_VERSION ${qel_hdf5_version})\n"
     "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
     "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
     "else()\n  set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\n")
