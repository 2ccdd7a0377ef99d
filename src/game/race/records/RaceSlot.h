#pragma once
// The descriptor of one of the eight car slots for a race: who drives it,
// which car and where it is simulated.

#include <cstdint>

namespace cvn {

// RaceSlot::flags bits. The link sends them with every select event and the
// race start combines them over the race's nodes: the option bits by OR, the
// progress bits (kSlotProgressBits) by AND.
inline constexpr std::uint8_t kSlotJoined = 0x80; // a human slot active
inline constexpr std::uint8_t kSlotInTrackSelect = 0x40;
inline constexpr std::uint8_t kSlotTrackChosen = 0x20;
inline constexpr std::uint8_t kSlotCarChosen = 0x10;
// Ready, and racing alone: MarkNodeReady sets it; a solo track choice too.
inline constexpr std::uint8_t kSlotAlone = 0x08;
// No reader; car select clears it with the drones bit.
inline constexpr std::uint8_t kSlotSpareBit = 0x04;
inline constexpr std::uint8_t kSlotDrones = 0x02; // computer cars race
inline constexpr std::uint8_t kSlotCarSelectFlag = 0x01;
inline constexpr std::uint8_t kSlotOptions = kSlotDrones | kSlotCarSelectFlag;
inline constexpr std::uint8_t kSlotProgressBits = 0x7C;
// The flags as a node sends its own: without the joined bit.
inline constexpr std::uint8_t kSlotSentMask = 0x7F;
inline constexpr std::uint8_t kComputerSlotFlags =
    kSlotTrackChosen | kSlotCarChosen | kSlotAlone | kSlotDrones | kSlotCarSelectFlag;

struct RaceSlot
{
    std::uint8_t track;
    std::uint8_t car_choice;
    std::uint8_t drone_number;
    // kSlot* bits above.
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
