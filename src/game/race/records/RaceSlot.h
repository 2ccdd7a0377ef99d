#pragma once
// The descriptor of one of the eight car slots for a race: who drives it,
// which car and where it is simulated.

#include <cstdint>

namespace cvn {

inline constexpr std::uint8_t kSlotJoined = 0x80;
inline constexpr std::uint8_t kSlotReady = 0x08;
inline constexpr std::uint8_t kComputerSlotFlags = 0x3B;

struct RaceSlot
{
    std::uint8_t track;
    std::uint8_t car_choice;
    std::uint8_t drone_number;
    std::uint8_t flags;
    // A computer car's simulating node (< 8); a human car's own node | 8.
    std::uint8_t node;
    std::uint8_t difficulty;
    std::uint8_t option;
    std::uint8_t laps;
    std::uint32_t joined_at;
    std::uint32_t heard_at;
    std::uint32_t link_state;
};

} // namespace cvn
