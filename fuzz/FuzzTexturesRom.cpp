// textures.rom and texel decoding: a texture's size, format, levels and
// offset live in objects.rom, its texels in textures.rom, so the input holds
// both: a little-endian u32 length n, n bytes of objects.rom, then
// textures.rom (fuzz/FuzzInputs.h). Every texture of the folder is decoded.
// The readers raise std::ios_base::failure and std::runtime_error, and
// std::invalid_argument for texture sides out of ratio.

#include "FuzzInputs.h"
#include "FuzzSupport.h"

#include "assets/ObjectLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    const fuzz::RomPair pair = fuzz::SplitRomPair({data, size});
    fuzz::WriteFileIn(fuzz::AssetRoot(), "FUZZ/objects.rom", pair.objects);
    fuzz::WriteFileIn(fuzz::AssetRoot(), "FUZZ/textures.rom", pair.textures);
    try {
        ObjectLoader loader(0, "FUZZ", true);
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
