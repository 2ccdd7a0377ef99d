#pragma once
// The scene fog: a 64-entry table of fog amounts over depth, its colour and
// whether it is on, rebuilt once per frame by the fog mode the game asked for
// (off, constant, by track or fog zone, by level) only when that mode's
// inputs changed. Main thread only.
// Kept from the arcade: the constant mode ORs its colour word with 0xFFFFFF, so
// it always fogs to white; the linear modes' fog colour is also the frame's
// clear colour.

#include "render/SceneBlock.h"
#include "scene/SceneColours.h"

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kFogEntries = kFogTableSize;

inline constexpr std::int32_t kFogOff = 1;
inline constexpr std::int32_t kFogConstant = 2;
inline constexpr std::int32_t kFogRange = 3;
inline constexpr std::int32_t kFogLevel = 4;

using FogBytes = std::array<std::uint8_t, kFogEntries>;

struct TrackFogRecord
{
    std::uint32_t colour; // 0xRRGGBB
    float near_depth;     // not read: the fog uses 200 and 2000
    float far_depth;
    float far_level; // 0..1
};

inline constexpr std::size_t kTrackFogCount = 8;
extern const std::array<TrackFogRecord, kTrackFogCount> TrackFogTable;

// Every fog record back to zero (mode 0, nothing applied yet).
void ResetFog();

void SetFogColour(const RgbColour& colour);
// Each byte / 255.
void SetFogTable(const FogBytes& bytes);
void SetFogEnabled(std::int32_t value);
[[nodiscard]] bool IsFogEnabled();
[[nodiscard]] const RgbColour& GetFogColour();
[[nodiscard]] const std::array<float, kFogEntries>& GetFogTable();
// What the scene uniform block receives.
[[nodiscard]] const SceneFog& GetSceneFog();
// The fog bytes of the last rebuild.
[[nodiscard]] const FogBytes& GetFogBytes();

// The depth of table entry i: 2^(3 + i/4) / (8 - i mod 4).
[[nodiscard]] float GetFogDepth(std::size_t i);
// exp(x), 0 below -50.
[[nodiscard]] float ExpClamped(float x);

// Modes outside 1..4 become 1; the level is capped at 255.
void SetFogMode(std::int32_t mode, std::int32_t level, std::int32_t colour);
// Once per frame, from the game's effect update.
void UpdateFog();

// The builders the modes share; levels 0..1.
void BuildLinearFogTable(std::uint32_t colour, float nearLevel, float farLevel);
void BuildExponentialFogTable(float density, float cap, std::uint32_t colour);

} // namespace cvn
