// dpath.rom: the input is spread over the eight paths of the 384000-byte file
// (fuzz/FuzzInputs.h). Every path of a file that loads is walked both ways, as
// the drones step along it. The loader raises std::runtime_error.

#include "FuzzInputs.h"
#include "FuzzSupport.h"

#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"

#include <stdexcept>

namespace {

constexpr const char* kFolder = "TRACKS/TRACK1";
// Steps along each path, each way: past the end of the seeds' paths, so their
// loops are taken.
constexpr int kWalkSteps = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    static std::vector<std::uint8_t> file;
    fuzz::ExpandDronePaths({data, size}, file);
    fuzz::WriteFileIn(fuzz::AssetRoot(), std::string(kFolder) + "/dpath.rom", file);
    ResetDronePaths();
    try {
        LoadDronePaths(kFolder);
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (std::int16_t path = 0; path < kDronePathCount; ++path) {
        std::int32_t point = 0;
        for (int step = 0; step < kWalkSteps; ++step) {
            point = NextPathPoint(point, path);
        }
        for (int step = 0; step < kWalkSteps; ++step) {
            point = PrevPathPoint(point, path);
        }
        static_cast<void>(DronePathClass(path));
    }
    return 0;
}
