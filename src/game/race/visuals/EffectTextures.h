#pragma once
// The 39 textures of the race effects (sparks, shadow, skid marks, fireball
// frames and environment maps), looked up by name when a race's effects are
// loaded. The effects use each texture's index within its loader.

#include "assets/ObjectHandle.h"

namespace cvn {

inline constexpr int kEffectTextureCount = 39;

// In lookup order: "SPARK01A".."SPARK06A", "SHADBLUR", "SKID04", the fireball
// frames "FBALL00".."FBALL30", the environment maps "REF_BCLOUD".."REF_WCLOUDA".
extern const char* const kEffectTextureNames[kEffectTextureCount];

extern ObjectHandle gEffectTextures[kEffectTextureCount];

// Resets the effect node pool, the skid marks, the car instances and the
// model table, then looks up the effect textures (0 where one is missing).
void LoadEffectTextures(bool race);

} // namespace cvn
