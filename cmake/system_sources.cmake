# Where Linux and Windows differ, a file has one variant per system, NAME_posix
# and NAME_windows; QEL_SYSTEM is the one this build takes, chosen here only.
if(WIN32)
    set(QEL_SYSTEM windows)
else()
    set(QEL_SYSTEM posix)
endif()

# qel_system_sources(target NAME...): adds NAME_<system>.cpp of each NAME to
# the target's own sources.
function(qel_system_sources target)
    set(stems ${ARGN})
    list(TRANSFORM stems APPEND _${QEL_SYSTEM}.cpp)
    target_sources(${target} PRIVATE ${stems})
endfunction()
