# The Python interpreter of the Python package and of every test rule that
# runs Python, found once: Debian's /usr/bin/python3, which has Debian's
# python3-* packages, even when another python3 comes first on PATH; a
# Python3_EXECUTABLE given on the command line wins, and a wheel (QEL_WHEEL) is
# built for the interpreter pip runs.
if(NOT QEL_WHEEL AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter of the Python package and the tests")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(K7M_PYTHON_EXECUTABLE ${Python3_EXECUTABLE})
