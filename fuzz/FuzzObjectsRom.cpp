// objects.rom: the input is the file of one asset folder; its directory and
// every object's levels are read (the textures have their own target). The
// reader raises std::ios_base::failure and std::runtime_error, and
// std::invalid_argument for texture sides out of ratio.

#include "FuzzSupport.h"

#include "assets/ObjectLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    const auto file = fuzz::WriteFileIn(fuzz::AssetRoot(), "FUZZ/objects.rom", {data, size});
    try {
        ObjectLoader loader(0, "FUZZ", false);
        loader.LoadDirectory();
        loader.LoadAllObjects();
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
