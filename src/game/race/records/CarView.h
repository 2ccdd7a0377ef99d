#pragma once
// The render-side record of a car: filled from the simulation once per frame
// and read by the cameras, effects, HUD and car sounds. Positions are in
// render axes (x = sim y, y = -sim z, z = sim x) unless a field says "sim".

#include "core/GameVector.h"
#include "game/race/records/DroneRecords.h"
#include "game/race/records/EffectNode.h"

#include <cstdint>

namespace cvn {

inline constexpr int kCarPartCount = 20;

inline constexpr std::int16_t kNoZone = -1;
struct CarView
{
    Vec3 position;
    // World velocity as (sim y, sim z, sim x): the vertical keeps the sim sign.
    Vec3 velocity;
    float orient[9];
    Vec3 wheel_pos[4];
    Vec3 link_accel;
    Vec3 world_vel_sim;
    Vec3 position_sim;
    Vec3 vel_body;
    Vec3 wheel_world_sim[4];
    Vec3 wheel_offset[4];
    float wheel_spin[4];
    float speedo;
    std::int16_t tach;
    std::int16_t engine_kind;
    std::int16_t car_model;
    // The car's CarState::state_bits of the frame.
    std::uint32_t state_bits;
    std::uint8_t crashed;
    std::uint8_t pose_valid;
    // Race place, 0 = first.
    std::uint8_t place;
    std::uint8_t finished;
    std::int32_t finish_pending;
    std::int32_t finish_time;
    // World object of the car body, -1 none.
    std::int32_t body_object;
    float progress;
    std::uint8_t out_of_race;
    std::uint8_t crash_noted;
    std::int32_t crash_time_ms;
    CarPart parts[kCarPartCount];
    std::uint8_t solid;
    std::int32_t ghost_since_ms;
    std::int8_t blink_count;
    std::uint8_t blink_phase;
    DroneFollower follower;
    std::int32_t wrong_way_since_ms;
    float last_progress;
    std::uint16_t road_flags;
    std::uint16_t road_word;
    std::int32_t road_word_since;
    std::int16_t zone_index;
    Vec3 zone_start;
    std::int16_t zone_point;
    std::int16_t drone_rank;
    std::uint8_t escort_place;
    Vec3 road_up[4];
    std::uint8_t road_flags_top;
    std::int8_t lap;
    std::uint8_t follower_laps;
    std::uint8_t follower_laps_sent;
    std::uint8_t checkpoint;
    std::int32_t follower_laps_since;
};

} // namespace cvn
