/*
 * Checks the one-line text for processor, memory and operating system. Each formatter takes its
 * values as arguments. The no-argument overloads read this machine and must give the same layout.
 */
#include "core/SystemInformation.h"

#include <gtest/gtest.h>

#include <regex>

namespace cvn {
namespace {

TEST(SystemInformation, ProcessorLineTrimsNameAndVendor)
{
    // Name and vendor lose leading and trailing blanks, tabs included. The triple holds logical
    // CPUs, physical CPUs and sockets, and the line prints them in the reverse order.
    EXPECT_EQ(FormatProcessorInfo("  Fast CPU 9000   ", " GenuineIntel\t", {16, 8, 1}),
              "  Processor - Fast CPU 9000 (CPUID Vendor: GenuineIntel, Sockets: 1, "
              "Physical CPUs: 8, Logical CPUs: 16)");
    // Empty strings and zero counts still give the whole line, with blanks and zeros in place.
    EXPECT_EQ(FormatProcessorInfo("", "", {}),
              "  Processor -  (CPUID Vendor: , Sockets: 0, Physical CPUs: 0, Logical CPUs: 0)");
}

TEST(SystemInformation, MemoryLine)
{
    struct Case
    {
        MemoryStatus status;
        const char* line;
    };
    // Each case gives available bytes first, then total bytes; bytes print as MB to one decimal.
    // The used share is (total − available) / total, so 1.5 MB free of 4 MB gives 62.50%. A zero
    // total divides 0 by 0 and prints nan.
    const Case cases[] = {
        {{8ull << 30, 16ull << 30},
         "  Memory - Available: 8192.0 MB, Total: 16384.0 MB, Percent Used: 50.00%"},
        {{1572864, 4194304}, "  Memory - Available: 1.5 MB, Total: 4.0 MB, Percent Used: 62.50%"},
        {{0, 0}, "  Memory - Available: 0.0 MB, Total: 0.0 MB, Percent Used: nan%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMemoryInfo(c.status), c.line);
    }
}

TEST(SystemInformation, OperatingSystemLine)
{
    // Name and distribution are trimmed, and the four numbers are joined by dots after a v.
    OsVersion v{" Linux ", " Debian GNU/Linux 12 (bookworm) ", 6, 1, 0, 28};
    EXPECT_EQ(FormatOperatingSystemInfo(v),
              "  Operating System - Linux (Debian GNU/Linux 12 (bookworm) v6.1.0.28)");
    OsVersion unknown{"Linux", "", 6, 8, 0, 0};
    // An empty distribution leaves a lone space before the version.
    EXPECT_EQ(FormatOperatingSystemInfo(unknown), "  Operating System - Linux ( v6.8.0.0)");
}

TEST(SystemInformation, LinesOfThisMachineAreWellFormed)
{
    // On a real machine the name and vendor must not be blank and every count must be at least 1.
    // The memory total must be nonzero, so nan cannot appear, and the system must be Linux.
    EXPECT_TRUE(std::regex_match(
        FormatProcessorInfo(),
        std::regex(R"(  Processor - \S.* \(CPUID Vendor: \S+, Sockets: [1-9]\d*, Physical CPUs: )"
                   R"([1-9]\d*, Logical CPUs: [1-9]\d*\))")))
        << FormatProcessorInfo();
    EXPECT_TRUE(std::regex_match(
        FormatMemoryInfo(),
        std::regex(R"(  Memory - Available: \d+\.\d MB, Total: [1-9]\d*\.\d MB, Percent Used: )"
                   R"(\d+\.\d\d%)")))
        << FormatMemoryInfo();
    EXPECT_TRUE(
        std::regex_match(FormatOperatingSystemInfo(),
                         std::regex(R"(  Operating System - Linux \(\S.* v\d+\.\d+\.\d+\.\d+\))")))
        << FormatOperatingSystemInfo();
}

} // namespace
} // namespace cvn
