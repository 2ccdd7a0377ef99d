/*
 * Turns loader slots and per-slot indices into array positions, raising std::runtime_error with
 * the caller's name and the allowed range when they fall outside.
 */
#include "scene/LoaderSlots.h"

#include "assets/ObjectsRomFormat.h"

#include <fmt/format.h>

#include <stdexcept>

namespace cvn {

std::size_t CheckLoaderSlot(std::int32_t slot, std::string_view what)
{
    if (slot < 0 || slot >= MaxLoaderSlots) {
        // For example, slot 140 raises "what: loader slot 140 is outside 0..139".
        throw std::runtime_error(
            fmt::format("{}: loader slot {} is outside 0..{}", what, slot, MaxLoaderSlots - 1));
    }
    return static_cast<std::size_t>(slot);
}

std::size_t CheckSlotPosition(std::int32_t index, std::string_view what)
{
    // One bound serves both objects and textures; the build fails if the two folder limits differ.
    static_assert(kMaxObjectsPerFolder == kMaxTexturesPerFolder);
    if (index < 0 || index >= kMaxObjectsPerFolder) {
        throw std::runtime_error(
            fmt::format("{}: index {} is outside 0..{}", what, index, kMaxObjectsPerFolder - 1));
    }
    return static_cast<std::size_t>(index);
}

} // namespace cvn
