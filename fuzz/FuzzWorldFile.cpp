// worlds.rom: the input is a track's world file; its "TEMP" world is placed
// as a tree of world objects. The loader raises std::runtime_error.

#include "FuzzSupport.h"

#include "game/race/track/WorldFile.h"
#include "scene/ResetWorld.h"

#include <stdexcept>

namespace {

constexpr const char* kFolder = "TRACKS/TRACK1";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    fuzz::WriteFileIn(fuzz::AssetRoot(), std::string(kFolder) + "/worlds.rom", {data, size});
    ResetWorld();
    ResetWorldData();
    try {
        LoadWorld(0, kFolder);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
