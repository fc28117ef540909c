// GoogleTest's verdict as the exit status: 0 when a test passed and none
// failed, QEL_TEST_SKIP_STATUS when every test that ran skipped, 1 when one
// failed or the filter chose none. CTest learns of a skip from this status
// alone, so nothing a test prints can turn a failure into a skip.
#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (status != 0 || GTEST_FLAG_GET(list_tests)) return status;
    const auto& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::cerr << "no test matched the filter\n";
        return 1;
    }
    if (unit.successful_test_count() == 0) return QEL_TEST_SKIP_STATUS;
    return 0;
}
