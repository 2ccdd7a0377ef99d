/*
 * Gathers processor, memory and operating-system facts on Linux. Each Get function reads a live
 * source (CPUID, sysfs, /proc, uname, os-release files) and hands the text to a parser that also
 * accepts made-up input. A missing or unreadable file becomes empty text, and each parser turns
 * empty or malformed text into zero or empty results, so no query fails outright. The CPU vendor
 * and name prefer CPUID and fall back to /proc/cpuinfo; memory prefers /proc/meminfo and falls
 * back to sysinfo.
 */
#include "platform/SystemQueries.h"

#include <cpuid.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace cvn {
namespace {

// CPUID leaf 0 yields the vendor. Extended leaves 0x80000002 to 0x80000004 each yield 16 bytes of
// the brand, 48 bytes in all.
constexpr unsigned kCpuidVendorLeaf = 0;
constexpr unsigned kCpuidBrandFirstLeaf = 0x80000002;
constexpr unsigned kCpuidBrandLastLeaf = 0x80000004;
constexpr uint64_t kKibibyte = 1024;

// Returns the file's bytes, or empty text when the file cannot be opened; errors after opening are
// not reported.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses the leading decimal digits, so a sysfs value such as "3\n" gives 3. Fails on a missing
// file, on empty text, or when the text does not start with a digit.
bool ReadUnsigned(const std::filesystem::path& path, uint64_t& value)
{
    std::string text = ReadWholeFile(path);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end != text.data();
}

// Strips spaces and tabs at both ends and a trailing carriage return, so "model name\t: X\r"
// splits into "model name" and "X".
std::string_view TrimLine(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Calls fn(key, value) for every "key: value" / "key=value" line until fn returns false.
template <typename Fn> void ForEachKeyValue(std::string_view text, char separator, Fn fn)
{
    // Splits on the first separator only, so a value may itself contain the separator. Lines
    // without a separator are skipped, and a last line with no newline is still handled.
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        size_t sep = line.find(separator);
        if (sep == std::string_view::npos) {
            continue;
        }
        if (!fn(TrimLine(line.substr(0, sep)), TrimLine(line.substr(sep + 1)))) {
            return;
        }
    }
}

// Returns empty text when CPUID is unavailable; the 12 vendor bytes come from EBX, EDX and ECX in
// that order.
std::string CpuidVendor()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(kCpuidVendorLeaf, &eax, &ebx, &ecx, &edx) == 0) {
        return {};
    }
    std::array<char, 12> vendor{};
    std::memcpy(vendor.data(), &ebx, 4);
    std::memcpy(vendor.data() + 4, &edx, 4);
    std::memcpy(vendor.data() + 8, &ecx, 4);
    return std::string(vendor.data(), strnlen(vendor.data(), vendor.size()));
}

std::string CpuidBrand()
{
    // GCC's cpuid.h returns unsigned here, clang's int.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000, nullptr)) < kCpuidBrandLastLeaf) {
        return {};
    }
    // Each leaf's EAX, EBX, ECX and EDX fill the next 16 bytes. The brand may end early with a
    // NUL, which strnlen cuts off.
    std::array<char, 48> brand{};
    for (unsigned leaf = kCpuidBrandFirstLeaf; leaf <= kCpuidBrandLastLeaf; ++leaf) {
        std::array<unsigned, 4> regs{};
        __get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        std::memcpy(brand.data() + (leaf - kCpuidBrandFirstLeaf) * sizeof(regs), regs.data(),
                    sizeof(regs));
    }
    return std::string(brand.data(), strnlen(brand.data(), brand.size()));
}

} // namespace

// A processor counts only when both topology files parse. Cores are (package, core) pairs because
// core_id repeats across packages: two packages with cores 0 and 1 and two threads per core give
// logical 8, cores 4, packages 2. A directory error ends the walk and keeps the counts so far.
ProcessorCounts ReadProcessorCounts(const std::filesystem::path& cpuRoot)
{
    ProcessorCounts counts;
    std::set<uint64_t> packages;
    std::set<std::pair<uint64_t, uint64_t>> cores;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(cpuRoot, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Accepts "cpu" followed by one or more digits and nothing else, so entries such as
        // cpufreq and cpuidle are skipped.
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos) {
            continue;
        }
        uint64_t package = 0;
        uint64_t core = 0;
        if (!ReadUnsigned(it->path() / "topology" / "physical_package_id", package) ||
            !ReadUnsigned(it->path() / "topology" / "core_id", core)) {
            continue; // offline processors have no topology
        }
        ++counts.logical;
        packages.insert(package);
        cores.emplace(package, core);
    }
    counts.packages = static_cast<uint32_t>(packages.size());
    counts.cores = static_cast<uint32_t>(cores.size());
    return counts;
}

// Stops at the first matching key, which belongs to the first processor block; returns empty text
// when the key never appears.
std::string CpuInfoField(std::string_view cpuinfo, std::string_view key)
{
    std::string value;
    ForEachKeyValue(cpuinfo, ':', [&](std::string_view k, std::string_view v) {
        if (k == key) {
            value = v;
            return false;
        }
        return true;
    });
    return value;
}

MemoryStatus ParseMemInfo(std::string_view meminfo)
{
    MemoryStatus status;
    ForEachKeyValue(meminfo, ':', [&](std::string_view k, std::string_view v) {
        uint64_t kib = 0;
        // A line such as "MemTotal: 16318204 kB" parses up to the space, giving 16318204 KiB,
        // stored as 16709840896 bytes. A value that does not start with digits leaves 0.
        std::from_chars(v.data(), v.data() + v.size(), kib);
        if (k == "MemTotal") {
            status.total = kib * kKibibyte;
        } else if (k == "MemAvailable") {
            status.available = kib * kKibibyte;
        }
        return true;
    });
    return status;
}

std::string ParseOsReleaseName(std::string_view osRelease)
{
    std::string name;
    ForEachKeyValue(osRelease, '=', [&](std::string_view k, std::string_view v) {
        if (k != "PRETTY_NAME") {
            return true;
        }
        // Removes one pair of matching single or double quotes; a value with no quotes or
        // mismatched quotes is kept as it is.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        name = v;
        return false;
    });
    return name;
}

void ParseKernelRelease(std::string_view release, OsVersion& version)
{
    // Fills the fields in order. Each number must be followed by '.' or '-' before the next one is
    // read, and any other character or the end stops the parse. A number that fails to parse is
    // set to 0 and also stops it, so "6.x" gives major 6 and minor 0, and the later fields keep
    // their prior values.
    std::array<uint32_t*, 4> fields{&version.major, &version.minor, &version.build,
                                    &version.revision};
    const char* p = release.data();
    const char* end = release.data() + release.size();
    for (uint32_t* field : fields) {
        auto [next, ec] = std::from_chars(p, end, *field);
        if (ec != std::errc()) {
            *field = 0;
            return;
        }
        if (next == end || (*next != '.' && *next != '-')) {
            return;
        }
        p = next + 1;
    }
}

ProcessorCounts GetProcessorCounts()
{
    return ReadProcessorCounts("/sys/devices/system/cpu");
}

std::string GetCpuVendor()
{
    std::string vendor = CpuidVendor();
    // /proc/cpuinfo is read only when CPUID gives no vendor.
    return vendor.empty() ? CpuInfoField(ReadWholeFile("/proc/cpuinfo"), "vendor_id") : vendor;
}

std::string GetCpuName()
{
    std::string name = CpuidBrand();
    // /proc/cpuinfo is read only when CPUID gives no brand.
    return name.empty() ? CpuInfoField(ReadWholeFile("/proc/cpuinfo"), "model name") : name;
}

MemoryStatus GetMemoryStatus()
{
    MemoryStatus status = ParseMemInfo(ReadWholeFile("/proc/meminfo"));
    // A zero total means /proc/meminfo was missing or had no MemTotal; only then is sysinfo asked.
    if (status.total != 0) {
        return status;
    }
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0) {
        return {};
    }
    // sysinfo counts in units of mem_unit bytes. Here "available" is free plus buffer memory,
    // scaled by that unit.
    status.total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    status.available = (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
    return status;
}

OsVersion GetOsVersion()
{
    OsVersion version;
    struct utsname names
    {
    };
    // If uname fails, family stays empty and the version numbers stay 0.
    if (uname(&names) == 0) {
        version.family = names.sysname;
        ParseKernelRelease(names.release, version);
    }
    version.product = ParseOsReleaseName(ReadWholeFile("/etc/os-release"));
    // /usr/lib/os-release is read only when /etc/os-release gives no PRETTY_NAME.
    if (version.product.empty()) {
        version.product = ParseOsReleaseName(ReadWholeFile("/usr/lib/os-release"));
    }
    return version;
}

} // namespace cvn
