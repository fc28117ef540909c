# In a build without the fuzz targets, the smoke test says why it did not run
# and how to get it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(qel_fuzz_missing "this build was configured without -DQEL_FUZZ=ON")
else()
    set(qel_fuzz_missing "the fuzz targets need clang with libFuzzer (Debian: clang-14, libclang-rt-14-dev), this build uses ${CMAKE_CXX_COMPILER_ID}")
endif()
add_test(NAME fuzz_smoke COMMAND sh -c "echo 'fuzz smoke run skipped: ${qel_fuzz_missing}; \
configure CC=clang-14 CXX=clang++-14 cmake -DQEL_FUZZ=ON and run ctest -L fuzz there'; exit ${QEL_TEST_SKIP_STATUS}")
set_tests_properties(fuzz_smoke PROPERTIES SKIP_RETURN_CODE ${QEL_TEST_SKIP_STATUS})
