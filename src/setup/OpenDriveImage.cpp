/*
 * Picks the drive image class by reading the file's first bytes for the CHD tag, and falls back to
 * a raw image for anything else.
 */
#include "setup/OpenDriveImage.h"

#include "chd/ChdHeader.h"
#include "setup/ChdDriveImage.h"
#include "setup/RawDriveImage.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace cvn {

bool IsChdImage(const std::filesystem::path& path)
{
    std::array<char, kChdTag.size()> tag{};
    std::ifstream stream(path, std::ios::binary);
    // A file shorter than the tag fails the read and is opened as raw.
    return stream.read(tag.data(), tag.size()) &&
           std::equal(tag.begin(), tag.end(), kChdTag.begin());
}

std::unique_ptr<DriveImage> OpenDriveImage(const std::filesystem::path& path)
{
    if (IsChdImage(path)) {
        return std::make_unique<ChdDriveImage>(path);
    }
    return std::make_unique<RawDriveImage>(path);
}

} // namespace cvn
