#pragma once
// Puffs of smoke, dust or spray from a car's wheels and dark smoke from its
// damaged body: the car's 48 puff objects, used in turn, each animated on an
// effect node until it fades.

#include "game/race/visuals/EffectNodes.h"

#include <cstdint>

namespace cvn {

inline constexpr int kBodySmoke = 4;

// wheel 0..3, or kBodySmoke for dark body smoke; shortLife ends a tyre puff
// after 5 frames instead of 15.
void SpawnTyreParticles(std::int16_t slot, int wheel, bool shortLife);
void TyreParticleCallback(EffectNode& node, int alive);
// The larger of the car's two squeal levels that involve the wheel, 0..255.
[[nodiscard]] std::int32_t SkidStrength(std::int16_t slot, int wheel);

} // namespace cvn
