#pragma once
// Short-lived visual effects run on a fixed pool of nodes, each animating a
// world object through its callback once per frame. A car's part records
// (CarPart) have the same shape and callback convention without belonging
// to the pool.

#include <cstdint>

namespace cvn {

struct EffectNode;

// alive 1 once per frame; alive 0 asks the record to end (a pool node is
// released, a part record hidden and cleared).
using EffectCallback = void (*)(EffectNode& node, int alive);

struct EffectNode
{
    EffectNode* next;
    std::int32_t value;
    // World object animated by the node, -1 none.
    std::int32_t instance;
    std::uint16_t slot;
    std::uint64_t data;
    std::int32_t stamp;
    EffectCallback callback;
};

using CarPart = EffectNode;

inline constexpr int kEffectNodeCount = 100;

// Puts all nodes back on the free list in pool order.
void InitEffectNodePool();

} // namespace cvn
