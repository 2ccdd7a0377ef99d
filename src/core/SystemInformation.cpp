/*
 * Formats the processor, memory and operating system lines of the diagnostic block. Each line is
 * built from a plain value, and overloads without arguments query the system first.
 * LogDiagnosticInformation writes all three lines at info level.
 */
#include "core/SystemInformation.h"

#include <boost/algorithm/string/trim.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>

namespace cvn {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

float Megabytes(uint64_t bytes)
{
    // For example, 3221225472 bytes is 3072.0 MB.
    return static_cast<float>(static_cast<double>(bytes) / kBytesPerMegabyte);
}

} // namespace

std::string FormatProcessorInfo(std::string name, std::string vendor, const ProcessorCounts& counts)
{
    // Both names are taken by value, so trimming leaves the caller's strings untouched.
    boost::algorithm::trim(name);
    boost::algorithm::trim(vendor);
    return fmt::format("  Processor - {} (CPUID Vendor: {}, Sockets: {:d}, Physical CPUs: {:d}, "
                       "Logical CPUs: {:d})",
                       name, vendor, counts.packages, counts.cores, counts.logical);
}

std::string FormatMemoryInfo(const MemoryStatus& status)
{
    const float available = Megabytes(status.available);
    // For example, 2048 MB available of 8192 MB gives (8192 - 2048) / 8192 * 100 = 75.00%.
    const float total = Megabytes(status.total);
    // With nothing known this is 0/0, written as "nan" (without the sign bit
    // that x86 gives the quotient).
    const float percentUsed =
        std::fabs(Megabytes(status.total - status.available) / total * 100.0f);
    return fmt::format("  Memory - Available: {:.1f} MB, Total: {:.1f} MB, Percent Used: {:.2f}%",
                       available, total, percentUsed);
}

std::string FormatOperatingSystemInfo(const OsVersion& version)
{
    std::string family = boost::algorithm::trim_copy(version.family);
    std::string product = boost::algorithm::trim_copy(version.product);
    // Version parts 6, 1, 0 and 0 print as v6.1.0.0.
    return fmt::format("  Operating System - {} ({} v{:d}.{:d}.{:d}.{:d})", family, product,
                       version.major, version.minor, version.build, version.revision);
}

std::string FormatProcessorInfo()
{
    return FormatProcessorInfo(GetCpuName(), GetCpuVendor(), GetProcessorCounts());
}

std::string FormatMemoryInfo()
{
    return FormatMemoryInfo(GetMemoryStatus());
}

std::string FormatOperatingSystemInfo()
{
    return FormatOperatingSystemInfo(GetOsVersion());
}

void LogDiagnosticInformation()
{
    // InitLogging calls this just before its flush, so these lines reach the log file at start.
    spdlog::info("Diagnostic information:");
    spdlog::info("{}", FormatProcessorInfo());
    spdlog::info("{}", FormatMemoryInfo());
    spdlog::info("{}", FormatOperatingSystemInfo());
}

} // namespace cvn
