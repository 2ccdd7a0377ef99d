#pragma once
// A complete synthetic Data folder, and the arcade drive images holding it:
// what corvane-synth writes.

#include <cstdint>
#include <filesystem>
#include <string>

namespace cvn::synth {

// Every asset folder, the track files, DRONETEST/temp0.rom and the four audio
// ROMs into `data`. The same seed gives the same bytes. Files in folders are
// padded to whole 512-byte blocks, as the installer extracts them from a drive.
void WriteSyntheticData(const std::filesystem::path& data, std::uint32_t seed);

// The drive images of a Data folder in the arcade drive's file system:
// "tidekeep" holds everything the installer takes from the main drive,
// "tidash" the drone folders it takes from the earlier game's drive. Returns
// the raw image's bytes.
[[nodiscard]] std::string MainDriveImage(const std::filesystem::path& data);
[[nodiscard]] std::string EarlierDriveImage(const std::filesystem::path& data);

struct DriveFiles
{
    std::filesystem::path mainRaw;
    std::filesystem::path earlierRaw;
    // Empty when chdman is not installed.
    std::filesystem::path mainChd;
    std::filesystem::path earlierChd;
};

// tidekeep.img and tidash.img into `folder`, their CHD files through chdman
// when it is on the PATH, and the four audio ROMs copied beside them: the
// files the setup wizard asks for.
DriveFiles WriteDriveFiles(const std::filesystem::path& data, const std::filesystem::path& folder);

} // namespace cvn::synth
