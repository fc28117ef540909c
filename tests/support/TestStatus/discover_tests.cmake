# Run after a test program is built: lists its tests and writes one CTest test
# per GoogleTest test into CTEST_FILE, each with the skip status as its only
# way to be skipped (CMake's own discovery also takes the text "[  SKIPPED ]"
# in the output for a skip, which a test's own output can print).
# -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D SKIP_STATUS=... -D TIMEOUT=...
# -D WORKING_DIRECTORY=...
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE listing TIMEOUT ${TIMEOUT})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests: ${result}\n${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
foreach(line IN LISTS lines)
    # "Suite." or "Prefix/Suite.  # TypeParam = ..." opens a suite; "  Name" or
    # "  Name/Param  # GetParam() = ..." is one of its tests.
    if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)( +#.*)?$" AND NOT suite STREQUAL "")
        set(name "${suite}.${CMAKE_MATCH_1}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES SKIP_RETURN_CODE ${SKIP_STATUS}\n"
            "    WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
        if(name MATCHES "(^|\\.|/)DISABLED_")
            string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
