#pragma once
// Shared by the fuzz targets: the process's scratch folder (the only place a
// target writes; removed when the process ends), the input written there as
// a file, an asset folder published over a scratch folder of its own, and
// libFuzzer's start-up hook, which turns logging off (a log line per input
// would be most of the time) and runs the target's Prepare.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace cvn::fuzz {

using Input = std::span<const std::uint8_t>;

// A temporary folder of this process.
const std::filesystem::path& Scratch();

// Writes the bytes to root / relative (folders made as needed) and returns
// the file's path.
std::filesystem::path WriteFileIn(const std::filesystem::path& root,
                                  const std::filesystem::path& relative, Input bytes);

// The assets path of the published AssetFolder: a temporary folder of its
// own, made on the first call.
const std::filesystem::path& AssetRoot();

// Silences the game's logs (LLVMFuzzerInitialize does it for every target).
void QuietLogs();

// What a target sets up once, before its first input; run by
// LLVMFuzzerInitialize. Targets that need nothing leave it out.
void Prepare();

} // namespace cvn::fuzz
