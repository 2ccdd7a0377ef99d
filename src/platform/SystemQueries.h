#pragma once
// Facts about the machine for the start-up diagnostics. Every query has a
// fallback (empty text, zero counts) and never throws.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cvn {

struct ProcessorCounts
{
    uint32_t logical = 0;
    uint32_t cores = 0;
    uint32_t packages = 0;
};

struct MemoryStatus
{
    uint64_t available = 0;
    uint64_t total = 0;
};

struct OsVersion
{
    std::string family;
    std::string product;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t revision = 0;
};

ProcessorCounts GetProcessorCounts();
std::string GetCpuVendor();
std::string GetCpuName();
MemoryStatus GetMemoryStatus();
OsVersion GetOsVersion();

// The parsers behind the queries, exposed so that they can be fed made-up data.

// Counts from a sysfs cpu folder (".../cpu" holding cpu0, cpu1, ... with topology/).
ProcessorCounts ReadProcessorCounts(const std::filesystem::path& cpuRoot);
// A field ("vendor_id", "model name") of the first processor in /proc/cpuinfo text.
std::string CpuInfoField(std::string_view cpuinfo, std::string_view key);
// MemAvailable and MemTotal of /proc/meminfo text (kB there, bytes here); zero when absent.
MemoryStatus ParseMemInfo(std::string_view meminfo);
// PRETTY_NAME of /etc/os-release text, without its quotes.
std::string ParseOsReleaseName(std::string_view osRelease);
// Up to four numbers of a kernel release such as "6.1.0-28-amd64" (6, 1, 0, 28).
void ParseKernelRelease(std::string_view release, OsVersion& version);

} // namespace cvn
