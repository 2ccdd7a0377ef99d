#pragma once
// Short-lived visual effects run on a fixed pool of nodes, each animating a
// world object through its callback once per frame. A car's part records
// (CarPart) have the same shape and callback convention without belonging
// to the pool.
//
// Kept from the arcade: the walk saves each node's successor before its
// callback, so a callback may release its own node. Unlike the arcade: releasing a node
// that is already free does nothing (no second entry in the free list).

#include "game/race/records/EffectNode.h"

#include <cstdint>

namespace cvn {

inline constexpr int kEffectNodeCount = 100;

// Puts all nodes back on the free list in pool order; the active list empty.
void InitEffectNodePool();
// The first free node, cleared; null when the pool is exhausted.
[[nodiscard]] EffectNode* AllocEffectNode();
// Puts the node at the head of the active list.
void StartEffectNode(EffectNode& node);
// Hides the node's object and frees the node; unlink takes it out of the
// active list first. A node of another pool or one already free is left alone.
void ReleaseEffectNode(EffectNode& node, bool unlink);
// Once per frame: every active node's callback, then the skid fade and the fog.
void RunEffectNodes();
// Releases every active node, then resets the skid marks.
void ReleaseAllEffectNodes();

// An active node runs the callback for the slot.
[[nodiscard]] bool HasActiveEffectNode(EffectCallback callback, std::uint16_t slot);

// The pool's counts, for tests and checks.
[[nodiscard]] int FreeEffectNodeCount();
[[nodiscard]] int ActiveEffectNodeCount();

} // namespace cvn
