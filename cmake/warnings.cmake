# The project's warnings, the same for GCC, clang and MinGW-w64's GCC:
# -Wall -Wextra -Wpedantic, names that hide others (-Wshadow), classes that
# are deleted through a base without a virtual destructor or hide a base's
# overloads, C casts in C++ and casts that drop const, printf formats, and
# floats promoted to double unasked. -Wconversion is not (yet) among them:
# the 32-bit counts of the file format meet size_t in index arithmetic, and
# MinGW-w64's 32-bit long and clang's wider -Wconversion would each need a
# pass of their own.
# QEL_WERROR makes them errors, as CI builds (scripts/test.sh).
option(QEL_WERROR "Treat the project's warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wformat=2 -Wdouble-promotion
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
if(QEL_WERROR)
    add_compile_options(-Werror)
endif()
