#pragma once
// Chooses the kind of a drive image by the file's contents: a CHD file is
// known by its tag, whatever its name; anything else is a raw copy. (Going by
// a case-sensitive ".chd" extension would take "X.CHD" for a raw image.)

#include "setup/DriveImage.h"

#include <memory>

namespace cvn {

// True when the file begins with the CHD tag. A file that cannot be read is
// not a CHD file.
bool IsChdImage(const std::filesystem::path& path);

// A ChdDriveImage for a CHD file, else a RawDriveImage; their constructors'
// failures pass through.
std::unique_ptr<DriveImage> OpenDriveImage(const std::filesystem::path& path);

} // namespace cvn
