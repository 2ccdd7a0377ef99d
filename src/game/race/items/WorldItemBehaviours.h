#pragma once
// The hit and animation callbacks of the track items, shared by the
// behaviour table and the trigger check. Internal to the world items.

#include "game/race/visuals/EffectNodes.h"

#include <cstdint>

namespace cvn {

void KnockConeCallback(int item, std::int16_t slot);
void KnockPropCallback(int item, std::int16_t slot);
void StartItemAnimation(int item, std::int16_t slot);
void TriggerCallback(int item, std::int16_t slot);
void BonusTimeCallback(int item, std::int16_t slot);

void ConeFlightCallback(EffectNode& node, int alive);
void AnimateItemFrames(EffectNode& node, int alive);
void AnimateMeterFrames(EffectNode& node, int alive);
void WindowCallback(EffectNode& node, int alive);
void CrowdCallback(EffectNode& node, int alive);
void FlagCallback(EffectNode& node, int alive);

// Starts the item's animation on a node stamped now; false when none is free.
bool StartItemNode(int item);

} // namespace cvn
