#pragma once
// The callbacks of a car's part records and what they share with the car's
// instance set-up. Internal to the car model instances.

#include "assets/ObjectHandle.h"
#include "game/race/visuals/EffectNodes.h"

#include <cstdint>

namespace cvn {

struct CarState;
struct CarView;

// The car's state record; a zeroed one for the car select turntable's views.
[[nodiscard]] const CarState& PartCarState(std::int16_t slot);
// The slot is the viewed car and the camera mode lies in first..last.
// Camera views that ViewedInModes tests for.
inline constexpr int kBumperView = 1;
inline constexpr int kCockpitView = 2;
[[nodiscard]] bool ViewedInModes(std::int16_t slot, int first, int last);
// The damage bits that choose the car's models (0 with damage not shown).
[[nodiscard]] std::uint32_t DamageBits(const CarView& view);
// Panel n's variant 0..2 and the cockpit index 0, 2 or 4 from damage bits.
[[nodiscard]] int PanelVariant(std::uint32_t bits, int panel);
[[nodiscard]] int CockpitIndex(std::uint32_t bits);
// The object's model set only when it changes.
void SetModelIfChanged(std::int32_t instance, ObjectHandle model);

void BodyPartCallback(CarPart& part, int alive);
void PanelPartCallback(CarPart& part, int alive);
void DetailPartCallback(CarPart& part, int alive);
void WheelPartCallback(CarPart& part, int alive);
void BrakePartCallback(CarPart& part, int alive);
void SparkPartCallback(CarPart& part, int alive);
void ShadowPartCallback(CarPart& part, int alive);
void BlastPartCallback(CarPart& part, int alive);

// The car's shadow quad in part record 9.
void InstallShadow(std::int16_t slot);
// Forgets the reflection state the wheel details last applied.
void ResetCarReflections();

} // namespace cvn
