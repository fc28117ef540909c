# The install components and the Debian package each becomes. The library
# package carries the SONAME's major number, as Debian's policy names it.
set(K7M_COMPONENTS runtime development tools)
if(TARGET k7m_python_extension)
    list(APPEND K7M_COMPONENTS python)
endif()
set(K7M_DEBIAN_NAME_runtime libqelutility-mod${PROJECT_VERSION_MAJOR})
set(K7M_DEBIAN_NAME_development libqelutility-mod-dev)
set(K7M_DEBIAN_NAME_tools k7m-tools)
set(K7M_DEBIAN_NAME_python python3-k7m)
