#pragma once
// The status record each linked cabinet keeps of itself and of every other
// node (index = node number).

#include <cstdint>

namespace cvn {

inline constexpr int kLinkNodeCount = 8;

struct LinkNode
{
    std::uint64_t seen_hash;
    std::uint32_t timer;
    std::uint32_t heard_at;
    std::uint32_t status_count;
    std::int32_t clock_offset;
    std::uint32_t last_sequence;
    std::uint32_t lost_count;
    // The status block.
    std::uint16_t game_mode;
    std::uint8_t track;
    std::uint8_t slot_flags;
    std::uint32_t timer_start;
    std::uint32_t timer_duration;
    // GameTimeNanos() when the node's track select began, 0 before; its low
    // 32 bits seed the race's car choice.
    std::uint64_t start_nanos;
};

// STAND-IN for the link layer's node records: until the link node status
// comes, nothing fills them and they stay zero.
extern LinkNode gLinkNodes[kLinkNodeCount];

// Every simulation tick: this node's status out, the others' status in.
void UpdateLinkStatus();

} // namespace cvn
