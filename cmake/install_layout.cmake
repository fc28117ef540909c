# Where the programs and the result library go, in the build tree and once
# installed: facts of the whole project that the runner's run path, the
# client's search for the library and the tests all follow.

# The runner, the library and qel side by side in the build tree.
set(K7M_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# Folders, relative to the runner's own, in which its loader looks for the
# result library, in this order: beside it (the build tree; Windows, where a
# DLL sits beside its program) and, once installed, the library folder of the
# same prefix. The clients look for the library to name in the same places
# (k7m::library_for_runner), so both routes reach one file.
file(RELATIVE_PATH K7M_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(K7M_LIBDIR_FROM_BINDIR STREQUAL "")
    set(K7M_LIBDIR_FROM_BINDIR ".")
endif()
if(WIN32)
    set(K7M_RUNNER_LIBRARY_FOLDERS ".")
else()
    set(K7M_RUNNER_LIBRARY_FOLDERS "." "${K7M_LIBDIR_FROM_BINDIR}")
    list(REMOVE_DUPLICATES K7M_RUNNER_LIBRARY_FOLDERS)
endif()
set(K7M_RUNNER_RPATH "")
foreach(folder IN LISTS K7M_RUNNER_LIBRARY_FOLDERS)
    if(folder STREQUAL ".")
        list(APPEND K7M_RUNNER_RPATH "$ORIGIN")
    else()
        list(APPEND K7M_RUNNER_RPATH "$ORIGIN/${folder}")
    endif()
endforeach()

# Where an installed runner is: under the prefix; on Windows, whose installer
# picks the folder at install time, in the installer's default per-machine
# folder.
set(K7M_WINDOWS_INSTALL_FOLDER k7m)
if(WIN32)
    set(K7M_INSTALLED_BINDIR "C:/Program Files/${K7M_WINDOWS_INSTALL_FOLDER}/${CMAKE_INSTALL_BINDIR}")
else()
    set(K7M_INSTALLED_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
endif()
