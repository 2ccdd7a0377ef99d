#pragma once
// Small pieces the race HUD's animations share: the HUD scales, the viewed
// car, the solo-race rule, and texture and cell changes that never throw in
// the frame loop (a missing texture leaves the element as it is).

#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cvn {

// The clock bit that blinks HUD pieces in 256 ms halves.
inline constexpr std::uint32_t kHudBlinkBit = 0x100;

// Textures the HUD's animations switch their blits to, besides those the
// layout lists name.
inline constexpr const char* kHudKphTexture = "KPH";
inline constexpr const char* kHudMphTexture = "MPH";
inline constexpr const char* kHudAutoShiftTexture = "AUTOSHIFT";
inline constexpr const char* kHudShifterTexture = "SHIFTER";
inline constexpr const char* kHudRadioTexture = "CDPLAYER";
inline constexpr const char* kHudWrongWayTextTexture = "WRONGWAYTEXT";
inline constexpr std::array<const char*, 6> kHudSwitchedTextures{
    kHudKphTexture,     kHudMphTexture,   kHudAutoShiftTexture,
    kHudShifterTexture, kHudRadioTexture, kHudWrongWayTextTexture};

[[nodiscard]] float HudScaleX();
[[nodiscard]] float HudScaleY();
// A car slot 0..7.
[[nodiscard]] bool IsCarSlot(std::int32_t slot);
// The viewed car's slot, or -1 when it names no car.
[[nodiscard]] std::int32_t HudViewedSlot();
// A solo race whose local slot runs no computer cars.
[[nodiscard]] bool SoloRaceWithoutDrones();
// The local human car's map and radar cell (white shows as 6).
[[nodiscard]] std::int32_t OwnColourCell();
// Blit::SetFrame, false when the texture is not loaded or the cell lies
// outside it.
bool SetHudFrame(Blit& blit, std::int32_t cell, std::int32_t width, std::int32_t height);
// The blit becomes a sheet of that texture; false (unchanged) when the name
// is not loaded.
bool SetHudSheet(Blit& blit, std::string_view name);
// Clamped into 16 bits (NaN 0), truncated.
[[nodiscard]] std::int16_t TruncateToInt16(double value);
// Bit mask of the clock low word.
[[nodiscard]] bool ClockBit(std::uint32_t mask);

} // namespace cvn
