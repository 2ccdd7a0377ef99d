#pragma once
// The machine's description at the top of every log: processor, memory and
// operating system, one line each after a heading.

#include "platform/SystemQueries.h"

#include <string>

namespace cvn {

void LogDiagnosticInformation();

std::string FormatProcessorInfo();
std::string FormatMemoryInfo();
std::string FormatOperatingSystemInfo();

// The formatters over given values.
std::string FormatProcessorInfo(std::string name, std::string vendor,
                                const ProcessorCounts& counts);
std::string FormatMemoryInfo(const MemoryStatus& status);
std::string FormatOperatingSystemInfo(const OsVersion& version);

} // namespace cvn
