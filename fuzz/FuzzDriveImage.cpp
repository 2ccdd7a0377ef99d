// Drive images and the arcade file system: the input is a drive image, raw or
// CHD (told apart by its tag, as the setup does). It is mounted and every file
// the installer might look for, and the names the seeds hold, is extracted
// into the scratch folder. The documented errors are std::runtime_error and
// its kinds (the stream and file-system failures, ChdFailure).

#include "FuzzSupport.h"

#include "setup/ArcadeFileSystem.h"
#include "setup/OpenDriveImage.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace {

// The seed drives' files (fuzz/WriteSeeds.cpp) and a few of the installer's.
constexpr std::array<std::string_view, 10> kPaths = {
    "STATIC/objects.rom",
    "STATIC/textures.rom",
    "TRACKS/TRACK1/dpath.rom",
    "MOVIES/MOVIE1/sound.rom",
    "DRONETEST/temp0.rom",
    "a",
    "D/b",
    "D/E/c",
    "TRACKS/TRACK1/roaddat.rom",
    "TRACKS/TRACK1/worlds.rom",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    const auto path = fuzz::WriteFileIn(fuzz::Scratch(), "drive.img", {data, size});
    const auto target = fuzz::Scratch() / "extracted";
    try {
        ArcadeFileSystem files(OpenDriveImage(path));
        for (const std::string_view name : kPaths) {
            try {
                (void)files.ExtractFile(name, target);
            } catch (const std::runtime_error&) {
                // A missing or damaged file; the others may still read.
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
