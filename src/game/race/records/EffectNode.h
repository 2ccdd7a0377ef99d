#pragma once
// The record an effect animates: a node of the effect pool, and, with the same
// shape and callback convention, a car's part record (CarPart).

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

} // namespace cvn
