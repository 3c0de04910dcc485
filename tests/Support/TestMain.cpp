// The entry point of every test program: GoogleTest's own, except that a run
// in which some test skipped itself and none failed ends with the exit status
// named by KW_TEST_SKIP_EXIT_CODE, where that is set. A runner that starts
// many tests in one process (the sanitizer builds' shards) so tells a skip
// from a pass; a run by hand ends as GoogleTest's does.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const char* skipStatus = std::getenv("KW_TEST_SKIP_EXIT_CODE");
    if (result == 0 && skipStatus != nullptr && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return std::atoi(skipStatus);
    return result;
}
