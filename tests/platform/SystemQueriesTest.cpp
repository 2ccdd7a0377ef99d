/*
 * Tests the Linux system queries. Processor counts are read from a sysfs-like tree built in a
 * temporary directory, and the cpuinfo, meminfo, os-release and kernel-release parsers are fed
 * literal strings. A final test only checks that the real machine's answers are plausible.
 */
#include "platform/SystemQueries.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using test::TempDir;
using test::WriteFile;

// Builds cpuN/topology with physical_package_id and core_id files, each ending in a newline.
void AddCpu(const TempDir& root, int cpu, int package, int core)
{
    auto topology = root / ("cpu" + std::to_string(cpu)) / "topology";
    WriteFile(topology / "physical_package_id", std::to_string(package) + "\n");
    WriteFile(topology / "core_id", std::to_string(core) + "\n");
}

// Core id is cpu % 8, so CPUs 0 and 8 share core 0: eight distinct cores and sixteen logical
// processors.
TEST(SystemQueries, OnePackageOfEightCoresWithTwoThreadsEach)
{
    TempDir root;
    for (int cpu = 0; cpu < 16; ++cpu) {
        AddCpu(root, cpu, 0, cpu % 8);
    }
    // Not processors, or offline ones without topology: ignored.
    WriteFile(root / "cpufreq" / "x", "");
    // A cpuN directory without topology must not raise the logical count above 16; neither may
    // cpufreq or the online file.
    std::filesystem::create_directories(root / "cpu16");
    WriteFile(root / "online", "0-15\n");

    ProcessorCounts counts = ReadProcessorCounts(root.path());
    EXPECT_EQ(counts.packages, 1u);
    EXPECT_EQ(counts.cores, 8u);
    EXPECT_EQ(counts.logical, 16u);
}

// Both packages use core ids 0 and 1, so cores must be counted per package: 4, not 2.
TEST(SystemQueries, TwoPackagesReuseCoreIds)
{
    TempDir root;
    AddCpu(root, 0, 0, 0);
    AddCpu(root, 1, 0, 1);
    AddCpu(root, 2, 1, 0);
    AddCpu(root, 3, 1, 1);
    ProcessorCounts counts = ReadProcessorCounts(root.path());
    EXPECT_EQ(counts.packages, 2u);
    EXPECT_EQ(counts.cores, 4u);
    EXPECT_EQ(counts.logical, 4u);
}

TEST(SystemQueries, MissingTopologyGivesZeroCounts)
{
    // A root that does not exist gives zeros rather than an error.
    ProcessorCounts counts = ReadProcessorCounts("/nonexistent/cpu");
    EXPECT_EQ(counts.packages, 0u);
    EXPECT_EQ(counts.cores, 0u);
    EXPECT_EQ(counts.logical, 0u);
}

// Only the first processor block counts ("Other" is ignored), trailing spaces are trimmed, and an
// absent field gives an empty string.
TEST(SystemQueries, CpuInfoFieldsOfFirstProcessor)
{
    const char* text = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) "
                       "CPU @ 2.20GHz  \n\nprocessor\t: 1\nvendor_id\t: Other\n";
    EXPECT_EQ(CpuInfoField(text, "vendor_id"), "GenuineIntel");
    EXPECT_EQ(CpuInfoField(text, "model name"), "Intel(R) Xeon(R) CPU @ 2.20GHz");
    EXPECT_EQ(CpuInfoField(text, "flags"), "");
}

// Values are in kB and are returned in bytes (16384 kB = 16 777 216 bytes); MemFree does not
// affect available, and empty text gives zeros.
TEST(SystemQueries, MemInfo)
{
    MemoryStatus s = ParseMemInfo("MemTotal:       16384 kB\nMemFree:  100 kB\n"
                                  "MemAvailable:    8192 kB\n");
    EXPECT_EQ(s.total, 16384u * 1024u);
    EXPECT_EQ(s.available, 8192u * 1024u);
    MemoryStatus none = ParseMemInfo("");
    EXPECT_EQ(none.total, 0u);
    EXPECT_EQ(none.available, 0u);
}

// PRETTY_NAME is returned with its quotes removed, an unquoted value also works, and text with
// neither PRETTY_NAME nor NAME gives an empty string.
TEST(SystemQueries, OsReleaseName)
{
    EXPECT_EQ(ParseOsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                 "(bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ParseOsReleaseName("PRETTY_NAME=Plain\n"), "Plain");
    EXPECT_EQ(ParseOsReleaseName("ID=x\n"), "");
}

TEST(SystemQueries, KernelReleaseNumbers)
{
    struct Case
    {
        const char* release;
        uint32_t major, minor, build, revision;
    };
    const Case cases[] = {
        {"6.1.0-28-amd64", 6, 1, 0, 28}, {"5.15.167.4-microsoft-standard-WSL2", 5, 15, 167, 4},
        {"6.8.0", 6, 8, 0, 0},           {"4.19", 4, 19, 0, 0},
        {"weird", 0, 0, 0, 0},           {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        OsVersion v;
        ParseKernelRelease(c.release, v);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.build, c.build) << c.release;
        EXPECT_EQ(v.revision, c.revision) << c.release;
    }
}

// Only relations that hold on any machine are checked: logical ≥ cores ≥ packages, and available ≤
// total.
TEST(SystemQueries, ThisMachineAnswers)
{
    EXPECT_FALSE(GetCpuVendor().empty());
    EXPECT_FALSE(GetCpuName().empty());
    ProcessorCounts counts = GetProcessorCounts();
    EXPECT_GE(counts.logical, 1u);
    EXPECT_GE(counts.logical, counts.cores);
    EXPECT_GE(counts.cores, counts.packages);
    MemoryStatus memory = GetMemoryStatus();
    EXPECT_GT(memory.total, 0u);
    EXPECT_LE(memory.available, memory.total);
    OsVersion os = GetOsVersion();
    EXPECT_EQ(os.family, "Linux");
    EXPECT_FALSE(os.product.empty());
    EXPECT_GT(os.major, 0u);
}

} // namespace
} // namespace cvn
