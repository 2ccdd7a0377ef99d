#pragma once
// The linked-cabinet messages as the race uses them: each cabinet resends the
// reference state of the cars it simulates whenever the other cabinets' dead
// reckoning of them drifts or grows old, and keeps the last valid state
// received for every other car.

#include "core/GameVector.h"

#include <cstddef>
#include <cstdint>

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
// The session of this cabinet's messages.
extern std::int32_t gLinkSession;

// Drains the car-state ring (true, simulation tick) or the message ring (false,
// game update) through the handlers; the last non-zero handler result.
std::int32_t ProcessLinkMessages(bool carStates);
// An object-hit message (item word, flags, car, value) to the link
// destination; its handler runs RunWorldItemCallback for an item word with
// bit 15 set. 0 when sent.
std::int32_t SendObjectHit(std::uint16_t itemWord, std::uint32_t flags, std::uint32_t car,
                           std::uint32_t value);
// Object hits sent and not yet handled.
[[nodiscard]] std::size_t QueuedObjectHitCount();
// The destination of this cabinet's messages: a link group, 255 broadcast.
void SetLinkDestination(std::uint32_t group);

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
void ResetLinkMessages();

} // namespace cvn
