#pragma once
// The drones' per-car records: where a car is on its recorded path and the
// state of its driver. The drone driving itself fills them; race set-up
// clears them.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

inline constexpr std::int16_t kLeaderPath = 0;

// A follower point that falls back by more than this has crossed the lap line.
inline constexpr std::int32_t kLapJumpPoints = 100;

inline constexpr std::uint16_t kNoPendingPoint = 0x8000;
inline constexpr int kDronePathSlots = 8;

struct DroneFollower
{
    // The segment runs from point to its next point.
    std::int32_t point;
    float along;
    float lateral;
    float bend;
    float segment_length;
    float target_speed;
    Vec3 aim;
    std::int32_t stamp_ms;
    // Leader point to jump to at the next step; bit 15 set: none.
    std::uint16_t pending_point;
    std::int16_t path;
    std::int16_t home_path;
};

struct DroneControl
{
    std::int32_t steer;
    std::int32_t brake;
    std::int32_t throttle_level;
    Vec3 last_aim;
    Vec3 last_raw_aim;
};

// Branch weights w0..w5 per track block and drone rank.
inline constexpr int kDroneWeightBlocks = 7;
inline constexpr int kDroneWeightRows = 8;
inline constexpr int kDroneWeights = 6;
using DronePathWeights = float[kDroneWeightBlocks][kDroneWeightRows][kDroneWeights];

} // namespace cvn
