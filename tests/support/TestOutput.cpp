/*
 * Builds the running test's output folder from GoogleTest's current test info, or a shared
 * "no-test" folder outside any test, and creates it before returning.
 */
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace cvn::test {

std::filesystem::path TestOutputFolder()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    const std::filesystem::path folder =
        std::filesystem::path(CVN_BINARY_DIR) / "test-output" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace cvn::test
