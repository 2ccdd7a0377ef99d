#pragma once
// The engine torque tables shared by every car: 10 throttle rows (14 units of
// accelerator x 128 each) by 12 engine-speed columns (1150 rpm each), in
// ft*lb; one for the road and one for rough ground.

#include <cstdint>

namespace cvn {

inline constexpr double kRadPerSecToRpm = 9.549296585513721;

inline constexpr std::int16_t kRpmColumn = 1150;

inline constexpr int kTorqueRows = 10;
inline constexpr int kTorqueColumns = 12;

extern const std::int16_t kRoadTorqueTable[kTorqueRows * kTorqueColumns];
extern const std::int16_t kRoughTorqueTable[kTorqueRows * kTorqueColumns];

} // namespace cvn
