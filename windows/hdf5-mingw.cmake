# HDF5's C library and its high-level part for the target, static, from the
# prefix windows/hdf5-mingw.sh installed. find_package(HDF5 ...) finds them
# through a redirect that answers as the host's FindHDF5 does: HDF5::HDF5
# (with the high-level library when HL is asked for) made in the caller's
# directory, and the HDF5_* variables.
set(qel_hdf5 ${QEL_HDF5_MINGW_PREFIX})
foreach(file lib/libhdf5.a lib/libhdf5_hl.a include/hdf5.h include/H5pubconf.h)
    if(NOT EXISTS ${qel_hdf5}/${file})
        message(FATAL_ERROR "QEL_HDF5_MINGW_PREFIX=${qel_hdf5} has no ${file}: "
                            "run windows/hdf5-mingw.sh for it")
    endif()
endforeach()
file(STRINGS ${qel_hdf5}/include/H5pubconf.h qel_hdf5_line REGEX "#define H5_VERSION ")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" qel_hdf5_version "${qel_hdf5_line}")

# The Windows libraries HDF5's own build links it with (sockets, for host
# names and time), and the static zlib of its deflate filter where it has one.
set(qel_hdf5_c "${qel_hdf5}/lib/libhdf5.a")
file(STRINGS ${qel_hdf5}/include/H5pubconf.h qel_hdf5_deflate REGEX "#define H5_HAVE_FILTER_DEFLATE ")
if(qel_hdf5_deflate)
    find_library(QEL_MINGW_ZLIB NAMES libz.a REQUIRED)
    list(APPEND qel_hdf5_c ${QEL_MINGW_ZLIB})
endif()
list(APPEND qel_hdf5_c ws2_32 wsock32)
set(qel_hdf5_hl "${qel_hdf5}/lib/libhdf5_hl.a;${qel_hdf5_c}")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/hdf5-config.cmake
     "set(HDF5_FOUND TRUE)\n"
     "set(HDF5_VERSION ${qel_hdf5_version})\n"
     "set(HDF5_C_FOUND TRUE)\nset(HDF5_HL_FOUND TRUE)\n"
     "set(HDF5_INCLUDE_DIRS ${qel_hdf5}/include)\n"
     "set(HDF5_C_LIBRARIES \"${qel_hdf5_c}\")\n"
     "set(HDF5_HL_LIBRARIES \"${qel_hdf5}/lib/libhdf5_hl.a\")\n"
     "set(HDF5_LIBRARIES \"${qel_hdf5_c}\")\n"
     "if(\"HL\" IN_LIST HDF5_FIND_COMPONENTS)\n"
     "  set(HDF5_LIBRARIES \"${qel_hdf5_hl}\")\n"
     "endif()\n"
     "if(NOT TARGET HDF5::HDF5)\n"
     "  add_library(HDF5::HDF5 INTERFACE IMPORTED)\n"
     "  set_target_properties(HDF5::HDF5 PROPERTIES\n"
     "    INTERFACE_INCLUDE_DIRECTORIES \"${qel_hdf5}/include\"\n"
     "    INTERFACE_LINK_LIBRARIES \"\${HDF5_LIBRARIES}\")\n"
     "endif()\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/hdf5-config-version.cmake
     "set(PACKAGE_VERSION ${qel_hdf5_version})\n"
     "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
     "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
     "else()\n  set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\n")
