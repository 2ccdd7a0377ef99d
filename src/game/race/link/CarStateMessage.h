#pragma once
// Car states for dead reckoning: each cabinet resends the reference state of
// the cars it simulates whenever the other cabinets' extrapolation of them
// drifts 0.25 ft or grows 200 ms old, and keeps the last valid state received
// for every other car. On a mirrored track the message is mirrored on send
// and on receipt (the same transform, its own inverse).
//
// Changed on purpose: a received state is checked whole before any of it is
// kept; a negative follower lap count becomes 0 (the race keeps it unsigned)
// and the car model and engine kind in the link bits are capped at 11 and 2.

#include "core/GameVector.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace cvn {

// The last valid car state received for a slot (the message's fields).
struct RemoteCarState
{
    Vec3 pos;
    Vec3 vel;
    Vec3 accel;
    Vec3 ang_vel;
    Quaternion quat;
    std::int16_t engine;
    std::int16_t tach;
    float steer;
    float susp_comp[4];
    float spin[4];
    std::uint32_t bits;
    std::uint32_t state_bits;
    std::int32_t ticks;
    float time_scale;
    float susp_pos[4];
    float susp_rate[4];
    std::uint8_t checkpoint;
    std::int8_t lap;
    std::int8_t follower_laps;
    // Set when written; the simulation tick consumes and clears it.
    std::uint8_t fresh;
};

extern RemoteCarState gRemoteCarState[8];

// Handler of id 1: a valid state of a car not simulated here becomes the
// slot's remote state; -2 drops it whole.
std::int32_t OnCarStateMessage(const std::uint8_t* message, std::uint16_t length);
// Fills record from a 180-byte message and checks every value; 0 or -2.
[[nodiscard]] std::int32_t UnpackCarState(std::span<const std::uint8_t> message,
                                          std::uint16_t& slot, RemoteCarState& record);
// Mirrors a 180-byte car-state message in place.
void MirrorCarStateMessage(std::span<std::uint8_t> message);

// After a car's step: whether its reference state must be sent again (the
// first frame of a placement always, a later one never; a racing car when 201
// ms passed since its last send or its dead-reckoned pose is 0.25 ft off).
[[nodiscard]] bool CarNeedsStateSend(std::int16_t slot);
// The car's new link reference from its simulation, then the send.
void PackCarState(std::int16_t slot, std::int32_t ticks);
// The car-state message of a slot (at most every 125 ms during the start
// countdown); 0 when sent or skipped.
std::int32_t SendCarStateMessage(std::int16_t slot);
// The per-slot send and skip counters to 0.
void ResetSendCounters();

// Sends and skips counted by CarNeedsStateSend for a slot.
[[nodiscard]] std::uint32_t CarStateSends(std::int16_t slot);
[[nodiscard]] std::uint32_t CarStateSkips(std::int16_t slot);

// Received states, counters and send times cleared (for tests and the game reset).
void ResetCarStateMessages();

} // namespace cvn
