#pragma once
// The simulation record of a car slot and its four wheels. Plain records
// without constructors: they live in fixed global arrays for the whole
// process, are cleared by race set-up and filled field by field.
//
// Units: feet, slugs, pounds, seconds, radians (engine speed in rad/s).
// Simulation axes: x forward, y right, z down. Wheels and collision-box
// corners are numbered 0 front right, 1 front left, 2 rear right, 3 rear left.

#include "core/FixedFrame.h"
#include "core/GameVector.h"

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr int kWheelCount = 4;

struct Wheel
{
    float radius;
    // Lateral tyre deflection spring and damper.
    float slip_stiffness;
    float slip_damping;
    // Wanted by the car level.
    float cornering;
    float grip;
    // The values the curve constants below were made for.
    float curve_cornering;
    float curve_grip;
    float inv_inertia;
    // Static vertical load, lb.
    float load;
    float slide_slip;
    float c_over_n;
    float k2;
    float k3;
    // Lateral tyre deflection, ft.
    float slip_state;
    float spin;
    float drive_force;
    float lateral_force;
    float long_force;
    // The tyre regime of the last step (see TyreForce).
    std::uint8_t slip_code;
};

// CarState::driver.
inline constexpr std::int16_t kNoDriver = 0;
inline constexpr std::int16_t kComputerDriver = 1;
inline constexpr std::int16_t kHumanDriver = 2;

// CarState::place_state below 0; 0 and up counts the frames of the recovery flight.
inline constexpr std::int16_t kRacing = -1;
inline constexpr std::int16_t kRespawnPending = -2;

// The sim height at which a car that is not in the race is parked.
inline constexpr float kParkedHeight = 200.0f;
// CarState::state_bits, copied to CarView::state_bits every frame: what the car
// models, effects and sounds show of the car.
inline constexpr std::uint32_t kFadedBit = 0x8;    // the ghost's blink
inline constexpr std::uint32_t kWreckedBit = 0x10; // set with the body smoke while crashed
inline constexpr std::uint32_t kBodySmokeBits = 0x60;
inline constexpr std::uint32_t kCrashBits = kWreckedBit | kBodySmokeBits;
inline constexpr std::uint32_t kRightScrapeBit = 0x80; // corners 0 and 2
inline constexpr std::uint32_t kLeftScrapeBit = 0x100; // corners 1 and 3
// Above this speed (ft/s) a side touching something scrapes.
inline constexpr float kScrapeSpeed = 20.0f;
inline constexpr std::uint32_t kHangingBit = 0x800; // wheels hanging off the road
inline constexpr std::uint32_t kBrakeBit = 0x1000;
// Per wheel 0..3: its skid mark and its tyre smoke (set by the tyre sounds).
inline constexpr std::array<std::uint32_t, kWheelCount> kWheelSkidBits = {0x4, 0x2, 0x400, 0x200};
inline constexpr std::array<std::uint32_t, kWheelCount> kWheelSmokeBits = {0x40000, 0x80000,
                                                                           0x10000, 0x20000};
inline constexpr std::uint32_t kSmokeBits = 0xF0000;
// Damage levels, two bits each: 0..2 (3 for the top panel when rolled).
inline constexpr int kTopPanelShift = 22;
// By corner 0 front right, 1 front left, 2 rear right, 3 rear left.
inline constexpr std::array<int, kWheelCount> kCornerPanelShift = {28, 30, 24, 26};
inline constexpr std::uint32_t kPanelLevelMask = 3;
inline constexpr std::uint32_t kDamageBits = 0xFFC00000;

[[nodiscard]] constexpr std::uint32_t PanelLevel(std::uint32_t bits, int shift)
{
    return (bits >> shift) & kPanelLevelMask;
}

constexpr void SetPanelLevel(std::uint32_t& bits, int shift, std::uint32_t level)
{
    bits = (bits & ~(kPanelLevelMask << shift)) | (level << shift);
}

struct CarState
{
    // Dynamics of the last step (body axes unless noted).
    Vec3 force;
    Vec3 torque;
    Vec3 accel;
    Vec3 ang_accel;
    Vec3 ang_vel;
    Vec3 vel;
    Vec3 drag_force;
    Vec3 tyre_force[kWheelCount];
    Vec3 wheel_offset[kWheelCount];
    Vec3 wheel_vel[kWheelCount];
    Vec3 contact_force[kWheelCount];
    Vec3 hit_box[kWheelCount];
    Vec3 contact_force_max;
    Vec3 contact_force_min;
    Vec3 collision_force;
    Vec3 extra_torque;
    Vec3 collision_force_max;
    Vec3 collision_force_min;
    FixedFrame wheel_frame[kWheelCount];
    Vec3 gravity_body;
    Vec3 world_accel;
    Vec3 world_vel;
    Vec3 position;
    Vec3 wheel_world[kWheelCount];
    Vec3 hit_box_world[kWheelCount];
    // Per axis (coarse, fine); their sum is the position.
    float position_acc[3][2];
    Vec3 gravity_world;
    // Orientation; its float part is the car's `orient`.
    FixedFrame orient_frame;
    float steer_angle;
    float steer_ratio;
    float brake_torque[kWheelCount];
    float max_steer;
    float clutch;
    float accelerator;
    float brake;
    float max_brake_torque[kWheelCount];
    float speed;

    // Drivetrain.
    std::int16_t gear;
    std::int16_t gear_request;
    std::int16_t auto_shift;
    std::int16_t throttle_enabled;
    std::int16_t idle_drive;
    std::int16_t level;
    float time_scale;
    float engine_torque;
    float engine_inv_inertia;
    float engine_speed;
    float final_drive;
    float drive_torque;
    float wheel_inv_inertia;
    float drive_inv_inertia;
    float rear_spin;
    float gear_torque_scale[4];
    std::uint8_t rear_average;
    std::uint8_t limited_slip;
    float clutch_max_torque;
    float clutch_torque;
    float driveline_speed;
    float gear_ratio_now;
    float total_ratio;
    const std::int16_t* torque_table;
    const std::int16_t* torque_table_rough;
    // Reverse, neutral, gears 1..4 (indexed by gear + 1).
    float gear_ratios[6];
    std::int16_t rpm_column;
    std::int16_t top_gear;
    float upshift_speed;
    float downshift_speed;
    Wheel wheels[kWheelCount];

    // Chassis and suspension.
    float mass;
    float inv_mass;
    float weight;
    float wheelbase;
    float spring[kWheelCount];
    float damp_bump[kWheelCount];
    float damp_rebound[kWheelCount];
    float static_deflection[kWheelCount];
    float susp_comp[kWheelCount];
    float wheel_drop[kWheelCount];
    float susp_pos[kWheelCount];
    float susp_rate[kWheelCount];
    float anti_roll;

    // Road under the wheels.
    FixedFrame road_frame[kWheelCount];
    std::int32_t surface_type[kWheelCount];
    std::int16_t surface_class[kWheelCount];
    std::int16_t surface_speed[kWheelCount];
    std::int16_t surface_sound[kWheelCount];
    std::int16_t surface_extra[kWheelCount];
    std::int16_t full_stop;
    // Quadtree node where each wheel's last road search ended; an index into
    // the loaded road (every road load resets it), -1 when no road is loaded.
    std::int32_t road_node[kWheelCount];

    float sim_time;
    float air_time;
    float dt;
    float inv_dt;
    float inertia[3];
    float inv_inertia[3];
    float drag_coeff;
    float rolling_resistance;
    std::int32_t crash_accel_limit;
    std::uint8_t crashed;
    std::uint8_t rolled;
    std::int32_t bump_level;
    std::int32_t bump_heard;
    std::uint16_t bump_pan;
    float accel_filter;
    float bound_radius;
    float next_shift_time;

    // Respawn and placement.
    Vec3 respawn_pos;
    Vec3 road_pos;
    float respawn_orient[9];
    Quaternion respawn_quat_from;
    Quaternion respawn_quat_to;
    std::int32_t respawn_speed;
    std::int32_t placed_time_ms;
    // kRacing, kRespawnPending, or 0 and up: frames of the recovery flight.
    std::int16_t place_state;
    std::int32_t recover_start_ms;
    float speedo;
    std::int16_t grid_index;
    Vec3 place_base;
    float place_orient[9];
    Vec3 place_offset;
    std::int32_t last_step_ticks;
    float step_dt;

    // Control words.
    std::int16_t ctl_steer;
    std::int16_t simulated;
    std::int16_t ctl_clutch;
    std::int16_t ctl_brake;
    std::int16_t ctl_gear;
    std::int16_t ctl_auto;
    std::int16_t ctl_mode;
    std::int16_t ctl_engine;
    std::int16_t ctl_crash_limit;

    // Link reference state and the render extrapolation.
    std::int32_t link_ticks;
    float link_time_scale;
    Vec3 link_accel;
    Vec3 link_vel;
    Vec3 link_pos;
    Vec3 link_ang_vel;
    float link_orient[9];
    float link_susp_pos[kWheelCount];
    float link_susp_rate[kWheelCount];
    Quaternion link_quat;
    Quaternion link_quat_rate;
    std::int16_t link_blend_count;
    std::int16_t link_engine;
    std::int16_t link_tach;
    float link_steer;
    float link_spin[kWheelCount];
    float render_susp_comp[kWheelCount];
    float render_susp_pos[kWheelCount];
    std::int32_t link_bits;
    std::uint32_t link_state_bits;
    Vec3 render_vel;
    Vec3 render_pos;
    float render_orient[9];

    // Slot, live list and driver.
    std::int16_t active_car;
    std::int16_t slot;
    std::int16_t live;
    std::int16_t drone_here;
    // kNoDriver for a slot not live, kComputerDriver, kHumanDriver.
    std::int16_t driver;
    std::int16_t engine_kind;
    std::int16_t car_model;
    std::int16_t tach;
    // Visual and effect flags: kFadedBit .. kDamageBits above.
    std::uint32_t state_bits;
    std::int32_t stuck_since_ms;
    std::uint8_t link_checkpoint;
    std::int8_t link_lap;
    std::uint8_t link_follower_laps;
    std::int8_t lap;
    std::int16_t checkpoint;
    std::int16_t next_checkpoint;
    std::uint8_t solid;
    std::int16_t drone_target;
    float drone_speed_factor;
    std::uint8_t pose_valid;
    std::uint8_t recovering;
    std::uint8_t drone_stuck;
    float drone_time_factor;
    float step_scale;
};

// The float orientation of a car (body to world).
inline float* Orient(CarState& car)
{
    return car.orient_frame.m;
}

inline const float* Orient(const CarState& car)
{
    return car.orient_frame.m;
}

} // namespace cvn
