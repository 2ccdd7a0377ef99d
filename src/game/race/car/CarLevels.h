#pragma once
// The four built-in car performance classes ("BEGINNER" .. "EXTREME", index =
// a car's level) and the collision box of each car model. All cars share one
// chassis and engine; the levels differ only in gear ratios and torque factors.

#include "core/GameVector.h"
#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

inline constexpr float kGravity = 32.2f; // ft/s^2

inline constexpr int kCarLevelCount = 4;
inline constexpr int kCarModelCount = 12;

struct CarLevel
{
    const char* name;
    float mass;
    float inertia[3];
    float spring[kWheelCount];
    float anti_roll;
    float damp_bump[kWheelCount];
    float damp_rebound[kWheelCount];
    float steer_ratio;
    float drag_coeff;
    float rolling_resistance;
    // Only the first eight fields (radius .. inv_inertia) are set.
    Wheel wheels[kWheelCount];
    Vec3 wheel_offset[kWheelCount];
    float front_brake_share;
    float engine_inertia;
    float final_drive;
    float clutch_max_torque;
    std::uint8_t rear_average;
    std::uint8_t limited_slip;
    float gear_torque_scale[4];
    float gear_ratios[6];
    const std::int16_t* torque_table;
    const std::int16_t* torque_table_rough;
    std::int16_t rpm_column;
    std::int16_t top_gear;
    float upshift_speed;
    float downshift_speed;
};

extern CarLevel gCarLevels[kCarLevelCount];

// Fills the four records (once at process start).
void InitCarLevels();

// Front length, rear length and half width of a car model's collision box, ft.
struct CollisionBox
{
    float front;
    float rear;
    float half_width;
};

// Models outside 0..11 (the attract race's -1 among them) take model 0's box.
const CollisionBox& CarCollisionBox(std::int32_t car_model);

} // namespace cvn
