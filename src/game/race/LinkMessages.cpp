#include "game/race/LinkMessages.h"

#include "core/GameMatrix.h"
#include "core/GameQuaternion.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/Saturate.h"
#include "game/race/RaceState.h"
#include "game/race/WorldItems.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace cvn {
namespace {

constexpr std::int32_t kResendAfterMs = 200;
constexpr float kDriftSquared = 0.0625f;
constexpr float kLowestSentRate = -10.0f;
constexpr float kParkedHeight = 200.0f;

// Per slot: the clock of the last send, and the sends and skips counted.
struct SendRecord
{
    std::int32_t last_ms;
    std::uint32_t sends;
    std::uint32_t skips;
};

SendRecord gSendRecords[kCarSlots];

// STAND-IN for the loopback of object-hit messages (see SendObjectHit).
struct QueuedObjectHit
{
    std::uint16_t item_word;
    std::uint32_t flags;
    std::uint32_t car;
    std::uint32_t value;
};
constexpr std::size_t kObjectHitQueue = 512;
std::array<QueuedObjectHit, kObjectHitQueue> gObjectHits;
std::size_t gObjectHitCount = 0;

bool ValidSlot(std::int16_t slot)
{
    return slot >= 0 && slot < kCarSlots;
}

std::int32_t PackLinkBits(const CarState& car)
{
    const auto field = [](std::int32_t value, std::int32_t mask, int shift) {
        return static_cast<std::uint32_t>(value & mask) << shift;
    };
    const std::uint32_t bits =
        field(car.car_model, 15, 0) | field(car.engine_kind, 7, 4) | field(car.solid, 1, 8) |
        field(car.recovering, 1, 9) | field(car.surface_class[3], 7, 10) |
        field(car.surface_class[2], 7, 13) | field(car.surface_class[1], 7, 16) |
        field(car.surface_class[0], 7, 19);
    return static_cast<std::int32_t>(bits);
}

} // namespace

RemoteCarState gRemoteCarState[8];
std::int32_t gLinkSession = 0;

// STAND-IN for the link message layer: with no transport yet only the object
// hits this cabinet queued come back, through the message drain of the game
// update, as the loopback will bring them.
std::int32_t ProcessLinkMessages(bool carStates)
{
    if (!carStates) {
        // A hit handler may queue more hits: those wait for the next drain.
        const std::size_t count = gObjectHitCount;
        for (std::size_t i = 0; i < count; ++i) {
            const QueuedObjectHit& hit = gObjectHits[i];
            if ((hit.item_word & kObjectHitItemBit) != 0) {
                RunWorldItemCallback(hit.item_word & ~kObjectHitItemBit, hit.car);
            }
        }
        std::copy(gObjectHits.begin() + static_cast<std::ptrdiff_t>(count),
                  gObjectHits.begin() + static_cast<std::ptrdiff_t>(gObjectHitCount),
                  gObjectHits.begin());
        gObjectHitCount -= count;
    }
    return 0;
}

// STAND-IN for the object-hit message: the hit is queued for the next message
// drain; a full queue drops it.
std::int32_t SendObjectHit(std::uint16_t itemWord, std::uint32_t flags, std::uint32_t car,
                           std::uint32_t value)
{
    if (gObjectHitCount >= gObjectHits.size()) {
        return -1;
    }
    gObjectHits[gObjectHitCount++] = {itemWord, flags, car, value};
    return 0;
}

std::size_t QueuedObjectHitCount()
{
    return gObjectHitCount;
}

// STAND-IN for the link message layer (see ProcessLinkMessages).
void SetLinkDestination(std::uint32_t) {}

bool CarNeedsStateSend(std::int16_t slot)
{
    if (!ValidSlot(slot)) {
        return false;
    }
    const CarState& car = gCarState[slot];
    if (car.place_state == 0) {
        return true;
    }
    if (car.place_state > 0) {
        return false;
    }
    SendRecord& record = gSendRecords[slot];
    const std::int32_t now = GameClockLow();
    const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                 static_cast<std::uint32_t>(record.last_ms));
    const Vec3 drift = car.render_pos - car.position;
    if (since > kResendAfterMs || Dot(drift, drift) >= kDriftSquared) {
        ++record.sends;
        record.last_ms = now;
        return true;
    }
    ++record.skips;
    return false;
}

void PackCarState(std::int16_t slot, std::int32_t ticks)
{
    if (!ValidSlot(slot)) {
        return;
    }
    CarState& car = gCarState[slot];
    const float* orient = Orient(car);
    car.link_ticks = ticks;
    car.link_time_scale = car.step_scale;
    car.link_accel = car.world_accel;
    car.link_vel = car.world_vel * car.step_scale;
    car.link_pos = car.position;
    car.link_ang_vel = car.ang_vel;

    std::copy(orient, orient + 9, car.link_orient);
    std::copy(orient, orient + 9, car.render_orient);
    MatrixToQuat(car.link_orient, car.link_quat);
    car.link_quat_rate = {};

    car.link_engine = SaturateToInt16(car.engine_torque);
    car.link_tach = car.tach;
    car.link_steer = car.steer_angle;
    for (int i = 0; i < kWheelCount; ++i) {
        car.render_susp_comp[i] = car.susp_comp[i];
        car.link_susp_pos[i] = car.susp_pos[i];
        car.link_spin[i] = car.wheels[i].spin;
        car.link_susp_rate[i] = std::max(kLowestSentRate, car.susp_rate[i]);
    }
    car.link_bits = PackLinkBits(car);
    car.link_state_bits = car.state_bits;

    if (car.place_state >= 0) {
        // A car being placed is parked far below the road until it races again.
        car.link_accel = {};
        car.link_vel = {};
        car.link_ang_vel = {};
        std::fill(std::begin(car.link_susp_rate), std::end(car.link_susp_rate), 0.0f);
        car.link_pos.z = kParkedHeight;
    }

    if (gSoloRace == 0 && (car.drone_here != 0 || slot == gLocalSlot)) {
        SendCarStateMessage(slot);
    }
}

// STAND-IN for the car-state message: the message, its mirroring and its send
// come with the link messages.
std::int32_t SendCarStateMessage(std::int16_t)
{
    return 0;
}

void ResetSendCounters()
{
    for (SendRecord& record : gSendRecords) {
        record.sends = 0;
        record.skips = 0;
    }
}

std::uint32_t CarStateSends(std::int16_t slot)
{
    return ValidSlot(slot) ? gSendRecords[slot].sends : 0;
}

std::uint32_t CarStateSkips(std::int16_t slot)
{
    return ValidSlot(slot) ? gSendRecords[slot].skips : 0;
}

void ResetLinkMessages()
{
    std::fill(std::begin(gRemoteCarState), std::end(gRemoteCarState), RemoteCarState{});
    std::fill(std::begin(gSendRecords), std::end(gSendRecords), SendRecord{});
    gLinkSession = 0;
    gObjectHitCount = 0;
}

} // namespace cvn
