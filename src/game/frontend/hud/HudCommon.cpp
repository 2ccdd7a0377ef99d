/*
 * Reads the HUD screen layout's scales, the race slot table and the loaded-texture registry to
 * answer the small questions the HUD animations ask each frame. Frame and sheet changes first
 * check that the texture is loaded and return false, leaving the blit as it is, when it is not.
 * Number conversions clamp before they cast.
 */
#include "game/frontend/hud/HudCommon.h"

#include "assets/TextureInfo.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/records/RaceState.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvn {
namespace {

constexpr std::uint8_t kDronesFlag = 0x2;
// Colour 8 maps to cell 7 (1 + 6); any other colour c maps to 1 + c, so colour 3 gives 4.
constexpr std::uint8_t kWhiteColour = 8;
constexpr std::int32_t kWhiteCell = 6;

} // namespace

float HudScaleX()
{
    return gScreenLayoutHud.scale_x;
}

float HudScaleY()
{
    return gScreenLayoutHud.scale_y;
}

bool IsCarSlot(std::int32_t slot)
{
    return slot >= 0 && slot < kCarSlots;
}

std::int32_t HudViewedSlot()
{
    return IsCarSlot(gViewedSlot) ? gViewedSlot : -1;
}

bool SoloRaceWithoutDrones()
{
    return gSoloRace != 0 && IsCarSlot(gLocalSlot) &&
           (gRaceSlot[gLocalSlot].flags & kDronesFlag) == 0;
}

std::int32_t OwnColourCell()
{
    return 1 + (gCarColour == kWhiteColour ? kWhiteCell : gCarColour);
}

// Cells per row come from the texture width. A 64-wide sheet of 7-wide cells holds 9 per row; with
// a 21-high texture, cell 20 lies in row 2 and fits, while cell 27 lies in row 3, needs 28 and is
// refused.
bool SetHudFrame(Blit& blit, std::int32_t cell, std::int32_t width, std::int32_t height)
{
    if (FindLoadedTexture(blit.texture, kFindQuiet) == nullptr) {
        return false;
    }
    // A blit whose texture was missing is bound again now that the texture is loaded.
    if (blit.texture_missing != 0) {
        blit.SetTexture(blit.texture, true);
    }
    BlitTextureSize size{};
    if (width <= 0 || height <= 0 || cell < 0 || !FindBlitTextureSize(blit.handle, size)) {
        return false;
    }
    const TextureInfo& info = GetTextureInfo(blit.handle);
    const std::int32_t perRow = info.width / width;
    if (perRow <= 0 || (cell / perRow + 1) * height > info.height) {
        return false;
    }
    return blit.SetFrame(cell, width, height);
}

bool SetHudSheet(Blit& blit, std::string_view name)
{
    if (FindLoadedTexture(name, kFindQuiet) == nullptr) {
        return false;
    }
    blit.SetTexture(name, true);
    return true;
}

// The cast truncates toward zero: 161.9 gives 161, -3.7 gives -3, and 1e6 clamps to 32767.
std::int16_t TruncateToInt16(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double limited =
        std::clamp(value, static_cast<double>(INT16_MIN), static_cast<double>(INT16_MAX));
    return static_cast<std::int16_t>(limited);
}

bool ClockBit(std::uint32_t mask)
{
    return (static_cast<std::uint32_t>(GameClockLow()) & mask) != 0;
}

} // namespace cvn
