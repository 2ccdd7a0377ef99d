// What the corvane executable asks of the dynamic linker before main runs.
#include "support/ProcessRunner.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The Vulkan loader is opened at run time: linked, its absence would stop the
// program before it could show why.
TEST(ProgramLink, TheVulkanLoaderIsNotANeededLibrary)
{
    test::ProcessOptions options;
    options.args = {"readelf", "--dynamic", test::CorvaneProgram().string()};
    const test::ProcessResult r = test::RunProcess("/usr/bin/env", options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(r.out.find("(NEEDED)"), std::string::npos) << r.out;
    ASSERT_NE(r.out.find("libSDL2"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libvulkan"), std::string::npos) << r.out;
}

} // namespace
} // namespace cvn
