/*
 * Builds the four difficulty levels' car parameters from shared constants. Levels differ only in
 * name, per-gear torque scales and the top three gear ratios. Also maps a car model to its
 * collision box. gCarLevels is filled only by InitCarLevels.
 */
#include "game/race/car/CarLevels.h"

#include "game/race/car/TorqueTables.h"

namespace cvn {
namespace {

constexpr float kCarWeight = 3525.0f;
constexpr float kWheelRadius = 1.0f;
constexpr float kSlipStiffness = 4080.0f;
constexpr float kSlipDamping = 200.0f;
constexpr float kFrontCornering = 16000.0f;
constexpr float kFrontGrip = 2.6f;
constexpr float kRearCornering = 32000.0f;
constexpr float kRearGrip = 2.8f;
constexpr float kWheelInvInertia = 0.1f;
constexpr std::int16_t kTopGear = 4;
constexpr float kUpshiftSpeed = 662.352f;   // 6325 rpm
constexpr float kDownshiftSpeed = 429.351f; // 4100 rpm

constexpr const char* kLevelNames[kCarLevelCount] = {"BEGINNER", "ADVANCED", "EXPERT", "EXTREME"};
// Per level, four torque scales; the last is 1.3 at every level.
constexpr float kGearTorqueScale[kCarLevelCount][4] = {{1.8f, 1.8f, 1.8f, 1.3f},
                                                       {1.803f, 1.806f, 1.825f, 1.3f},
                                                       {1.805f, 1.812f, 1.85f, 1.3f},
                                                       {1.81f, 1.85f, 1.9f, 1.3f}};
// Gears 2, 3 and 4; reverse -3.1, neutral 0 and first 3.1 are shared.
constexpr float kUpperGearRatios[kCarLevelCount][3] = {
    {1.78f, 1.29f, 0.99f}, {1.78f, 1.28f, 0.98f}, {1.77f, 1.27f, 0.97f}, {1.75f, 1.25f, 0.95f}};

// One box per car model, indexed by car_model.
constexpr CollisionBox kCollisionBoxes[kCarModelCount] = {
    {5.75f, 6.5f, 3.0f},  {6.29f, 6.58f, 2.9f}, {6.05f, 6.65f, 2.9f}, {6.25f, 5.75f, 3.0f},
    {6.44f, 6.64f, 3.0f}, {6.25f, 6.75f, 3.0f}, {5.75f, 6.0f, 3.0f},  {6.7f, 6.97f, 2.8f},
    {6.25f, 6.0f, 3.0f},  {6.75f, 7.0f, 3.0f},  {6.5f, 6.5f, 3.0f},   {6.25f, 5.5f, 3.0f}};

Wheel LevelWheel(float cornering, float grip)
{
    Wheel wheel{};
    wheel.radius = kWheelRadius;
    wheel.slip_stiffness = kSlipStiffness;
    wheel.slip_damping = kSlipDamping;
    wheel.cornering = cornering;
    wheel.grip = grip;
    // The curve values start equal to the base cornering and grip.
    wheel.curve_cornering = cornering;
    wheel.curve_grip = grip;
    wheel.inv_inertia = kWheelInvInertia;
    return wheel;
}

CarLevel MakeLevel(int index)
{
    CarLevel level{};
    level.name = kLevelNames[index];
    level.mass = kCarWeight / kGravity;
    level.inertia[0] = 1000.0f;
    level.inertia[1] = 1527.0f;
    level.inertia[2] = 1636.0f;
    // Wheels 0 and 1 are the front pair and 2 and 3 the rear, matching the positive and negative x
    // offsets below.
    const float spring[kWheelCount] = {-3600.0f, -3600.0f, -4200.0f, -4200.0f};
    const float bump[kWheelCount] = {-880.0f, -880.0f, -1100.0f, -1100.0f};
    const float rebound[kWheelCount] = {-480.0f, -480.0f, -550.0f, -550.0f};
    for (int i = 0; i < kWheelCount; ++i) {
        level.spring[i] = spring[i];
        level.damp_bump[i] = bump[i];
        level.damp_rebound[i] = rebound[i];
        const bool front = i < 2;
        level.wheels[i] =
            front ? LevelWheel(kFrontCornering, kFrontGrip) : LevelWheel(kRearCornering, kRearGrip);
    }
    level.anti_roll = -1000.0f;
    level.steer_ratio = 16.0f;
    level.drag_coeff = 0.0087f;
    level.rolling_resistance = 75.0f;
    level.wheel_offset[0] = {3.925f, 2.75f, 0.8f};
    level.wheel_offset[1] = {3.925f, -2.75f, 0.8f};
    level.wheel_offset[2] = {-3.925f, 2.75f, 0.75f};
    level.wheel_offset[3] = {-3.925f, -2.75f, 0.75f};
    level.front_brake_share = 1.0f;
    level.engine_inertia = 0.4f;
    level.final_drive = 3.3f;
    level.clutch_max_torque = 600.0f;
    level.rear_average = 1;
    level.limited_slip = 1;
    for (int i = 0; i < 4; ++i) {
        level.gear_torque_scale[i] = kGearTorqueScale[index][i];
    }
    // Index 0 is reverse, 1 neutral, 2 first and 3..5 gears 2 to 4; EXPERT gives {-3.1, 0, 3.1,
    // 1.77, 1.27, 0.97}.
    level.gear_ratios[0] = -3.1f;
    level.gear_ratios[1] = 0.0f;
    level.gear_ratios[2] = 3.1f;
    for (int i = 0; i < 3; ++i) {
        level.gear_ratios[3 + i] = kUpperGearRatios[index][i];
    }
    level.torque_table = kRoadTorqueTable;
    level.torque_table_rough = kRoughTorqueTable;
    level.rpm_column = kRpmColumn;
    level.top_gear = kTopGear;
    level.upshift_speed = kUpshiftSpeed;
    level.downshift_speed = kDownshiftSpeed;
    return level;
}

} // namespace

CarLevel gCarLevels[kCarLevelCount];

void InitCarLevels()
{
    for (int i = 0; i < kCarLevelCount; ++i) {
        gCarLevels[i] = MakeLevel(i);
    }
}

const CollisionBox& CarCollisionBox(std::int32_t car_model)
{
    // Any out-of-range model falls back to model 0's box, never to an out-of-bounds read.
    if (car_model < 0 || car_model >= kCarModelCount) {
        return kCollisionBoxes[0];
    }
    return kCollisionBoxes[car_model];
}

} // namespace cvn
