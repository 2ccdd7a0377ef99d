#pragma once
// The race HUD: one blit chain built when a race is set up (tachometer, speed,
// track map and radar, shifter, times, place, wrong-way warning, bonus, lap
// digits and markers over other players' cars) and a small second chain that
// shows the radio and its station for three seconds. The per-frame work is the
// elements' animations (HudAnimations.h); this module holds their shared
// state, the two layout lists and the entry points. Main thread only.
//
// Kept from the arcade: the radio overlay is built once per HUD and only
// hides itself when its time runs out; the HUD shows in the attract race too,
// with the start prompt attached.

#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvn {

inline constexpr int kHudCars = 8;
inline constexpr int kHudDigits = 8;
inline constexpr std::int16_t kHudMessageWrongWay = 1;
inline constexpr std::int16_t kHudMessageGameOverPlace = 2;
inline constexpr std::int16_t kHudMessageRadio = 6;
inline constexpr std::int32_t kHudShowMs = 3000;

struct HudScreenPos
{
    float x;
    float y;
    float depth;
};

extern std::shared_ptr<Blit> gRaceHud;
extern std::shared_ptr<Blit> gRadioOverlay;
// The map half being set up: track digit at index 5, half digit at index 7.
extern std::string gTrackMapName;
extern float gTrackMapScaleX;
extern float gTrackMapScaleY;
extern float gTrackMapOffsetX;
extern float gTrackMapOffsetY;
extern float gFinishFlagX;
extern float gFinishFlagY;
// Nonzero: the flag is hidden and the lap digits show in its place.
extern std::uint8_t gFinishFlagHidden;
// The viewed car's speed in the chosen unit.
extern std::int16_t gSpeedDisplay;
// 1 once this HUD's car lists were filled.
extern std::int16_t gHudListsReady;
// Car slots by camera depth, farthest first; -1 empty.
extern std::array<std::int8_t, kHudCars> gMarkerCars;
// Map dot order: computers, other humans, the viewed car last; -1 empty.
extern std::array<std::int8_t, kHudCars> gMapDotCars;
extern std::array<HudScreenPos, kHudCars> gCarScreenPos;
extern std::array<std::uint8_t, kHudDigits> gElapsedDigits;
extern std::array<std::uint8_t, kHudDigits> gRemainingDigits;
extern std::array<std::uint8_t, kHudDigits> gCheckpointDigits;
// Clock times (low 32 bits of the game clock).
extern std::int32_t gCheckpointShowUntil;
extern std::int32_t gBonusShowUntil;
extern std::uint32_t gRadioOverlayUntil;
// The wrong-way lamp is being blinked.
extern std::uint8_t gWrongWayLamp;

struct MapPoint
{
    float x;
    float y;
};
inline constexpr const char* kFirstTrackMapName = "TRACK1_1";
// The track map's texture of track 0..6, half 1 or 2: "TRACK1_1" and on.
[[nodiscard]] std::string TrackMapTextureName(std::int32_t track, std::int32_t half);
// Where a world position (x and z, feet) lies on the track map.
[[nodiscard]] MapPoint TrackMapPoint(float worldX, float worldZ);

// The two layout lists over the current HUD layout.
[[nodiscard]] std::vector<BlitDescriptor> RaceHudLayout();
[[nodiscard]] std::vector<BlitDescriptor> RadioOverlayLayout();

// Builds the HUD unless it is shown.
void ShowRaceHud();
// Takes the radio overlay and the HUD down and clears the text glyphs.
void HideRaceHud();
// Shows the radio overlay for three seconds (in a race only, not over the
// game-over place picture).
void ShowRadioOverlay();
// Shows the race time now as the last checkpoint time for three seconds.
void ShowHudCheckpointTime();
// The bonus picture for ms.
void ShowHudTimeBonus(std::int32_t ms);
// The finish flag at a world position (x and z count); hidden 1 hides it and
// shows the lap digits instead.
void SetHudFinishFlagMarker(const float position[3], std::uint8_t hidden);
// Back to the first track's map name, no radio overlay pending, and the radar
// box over the current layout.
void ResetTrackMapName();

// Every HUD word back to program start, no chain (for tests and the game reset).
void ResetRaceHud();

} // namespace cvn
