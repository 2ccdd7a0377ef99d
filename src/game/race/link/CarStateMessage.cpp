/*
 * Builds, sends, receives and mirrors the fixed-length car-state messages that let other cabinets
 * dead-reckon the cars simulated here. After each step, CarNeedsStateSend uses a per-slot
 * SendRecord to decide whether to resend. PackCarState then copies the car's simulated state into
 * its link_ reference fields and, in a linked race, calls SendCarStateMessage to serialize those
 * fields, mirrored on a mirrored track. On receipt, UnpackCarState copies the bytes, range-checks
 * every value before mirroring and clamps two fields. OnCarStateMessage then stores the result in
 * gRemoteCarState with interrupts masked, unless that slot's drone_here flag is set.
 */
#include "game/race/link/CarStateMessage.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameQuaternion.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/LittleEndian.h"
#include "core/Saturate.h"
#include "game/race/link/LinkItems.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/CarState.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

// A racing car is resent once more than 200 ms have passed since its last counted send, even if it
// has not drifted.
constexpr std::int32_t kResendAfterMs = 200;
// During the race countdown, SendCarStateMessage keeps one slot's messages at least 125 ms apart.
constexpr std::int32_t kCountdownGapMs = 125;
// This is a squared distance: 0.0625 is 0.25 squared, so a render position 0.25 units or more from
// the simulated one forces a send.
constexpr float kDriftSquared = 0.0625f;
// Suspension rates below -10 are raised to -10 before they are stored for sending.
constexpr float kLowestSentRate = -10.0f;

// Received value ranges.
constexpr float kLargest = 1000000.0f;
// Each received quaternion component must lie within plus or minus 6.
constexpr float kLargestQuat = 6.0f;
// A received time scale outside 0.1..2.0 rejects the whole message.
constexpr float kLowestTimeScale = 0.1f;
constexpr float kHighestTimeScale = 2.0f;
// Checkpoints 0..15 and laps -40..40 are accepted; any other value rejects the message.
constexpr std::uint8_t kLastCheckpoint = 15;
constexpr std::int8_t kMostLinkLaps = 40;
// These are the largest car model and engine kind that ClampLinkBits lets through. The masks and
// shift match PackLinkBits' layout: model in bits 0..3, engine kind in bits 4..6.
constexpr std::uint32_t kLastCarModel = 11;
constexpr std::uint32_t kLastEngineKind = 2;
constexpr std::uint32_t kCarModelMask = 0xF;
constexpr int kEngineKindShift = 4;
constexpr std::uint32_t kEngineKindMask = 0x7;

// Per slot: the clock of the last send, the sends and skips counted, and the
// clock of the last message sent during the start countdown.
struct SendRecord
{
    // Clock of the last send counted by CarNeedsStateSend.
    std::int32_t last_ms;
    std::uint32_t sends;
    std::uint32_t skips;
    // Set each time SendCarStateMessage builds a message; it is compared only during the
    // countdown.
    std::int32_t last_message_ms;
};

// Indexed by slot. ResetCarStateMessages zeroes whole records; ResetSendCounters clears only sends
// and skips.
SendRecord gSendRecords[kCarSlots];

bool ValidSlot(std::int16_t slot)
{
    return slot >= 0 && slot < kCarSlots;
}

// Elapsed time by wrapping unsigned subtraction, so a clock that passes the int32 limit still
// gives a small positive age.
std::int32_t Since(std::int32_t now, std::int32_t then)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(then));
}

// Packs model (4 bits at 0), engine kind (3 bits at 4), solid (bit 8) and recovering (bit 9). Four
// 3-bit surface classes follow from bit 10, wheel 3 lowest and wheel 0 at 19. Out-of-range values
// are masked, not rejected.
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

// A NaN fails every range.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

// True for an empty span; any NaN makes it false.
bool AllInRange(std::span<const float> values, float low, float high)
{
    return std::all_of(values.begin(), values.end(),
                       [=](float value) { return InRange(value, low, high); });
}

void WriteVec(std::uint8_t* at, const Vec3& v)
{
    WriteF32(at, v.x);
    WriteF32(at + 4, v.y);
    WriteF32(at + 8, v.z);
}

Vec3 ReadVec(const std::uint8_t* at)
{
    return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)};
}

// Writes count consecutive 4-byte little-endian floats.
void WriteFloats(std::uint8_t* at, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        WriteF32(at + 4 * i, values[i]);
    }
}

void ReadFloats(const std::uint8_t* at, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i] = ReadF32(at + 4 * i);
    }
}

// Flips the sign bit: a negation that keeps any payload, so mirroring twice
// gives back the same bytes.
void NegateFloat(std::uint8_t* at)
{
    constexpr std::uint32_t kSignBit = 0x80000000u;
    WriteU32(at, ReadU32(at) ^ kSignBit);
}

// Swaps wheels 0 <-> 1 and 2 <-> 3 of a four-float array.
void SwapWheels(std::uint8_t* at)
{
    // Each wheel value is a 4-byte float, so these swap bytes 0..3 with 4..7 and bytes 8..11 with
    // 12..15.
    std::swap_ranges(at, at + 4, at + 4);
    std::swap_ranges(at + 8, at + 12, at + 12);
}

// Swaps the width-bit fields at a and b.
std::uint32_t SwapFields(std::uint32_t word, int a, int b, int width)
{
    // Example with width 3, a 10 and b 13: mask is 7, the fields at bits 10..12 and 13..15 are
    // extracted and cleared, then written back crossed. The two fields are expected not to
    // overlap.
    const std::uint32_t mask = (1u << width) - 1u;
    const std::uint32_t fa = (word >> a) & mask;
    const std::uint32_t fb = (word >> b) & mask;
    word &= ~((mask << a) | (mask << b));
    return word | (fa << b) | (fb << a);
}

std::uint32_t MirrorStateBits(std::uint32_t bits)
{
    // Swaps single bits pairwise, then the 2-bit fields at 24/26 and 28/30. Each swap is its own
    // inverse, so applying this twice restores the word.
    constexpr int kSingle[][2] = {{1, 2}, {7, 8}, {9, 10}, {16, 17}, {18, 19}};
    for (const auto& pair : kSingle) {
        bits = SwapFields(bits, pair[0], pair[1], 1);
    }
    bits = SwapFields(bits, 24, 26, 2);
    return SwapFields(bits, 28, 30, 2);
}

std::uint32_t MirrorLinkBits(std::uint32_t bits)
{
    // Swaps the surface classes of wheels 3 and 2 (bits 10 and 13) and of wheels 1 and 0 (bits 16
    // and 19), the same pairing SwapWheels uses for the float arrays.
    bits = SwapFields(bits, 10, 13, 3);
    return SwapFields(bits, 16, 19, 3);
}

// The link bits as the race may use them: car model 0..11, engine kind 0..2.
std::uint32_t ClampLinkBits(std::uint32_t bits)
{
    // Example: a model field of 14 becomes 11 and an engine field of 5 becomes 2; all other bits
    // are kept.
    const std::uint32_t model = std::min(bits & kCarModelMask, kLastCarModel);
    const std::uint32_t engine =
        std::min((bits >> kEngineKindShift) & kEngineKindMask, kLastEngineKind);
    bits &= ~(kCarModelMask | (kEngineKindMask << kEngineKindShift));
    return bits | model | (engine << kEngineKindShift);
}

// Decodes every field at its kCs offset with no checks; the lap bytes are reinterpreted as signed.
RemoteCarState ReadRecord(const std::uint8_t* m)
{
    RemoteCarState r{};
    r.pos = ReadVec(m + kCsPos);
    r.vel = ReadVec(m + kCsVel);
    r.accel = ReadVec(m + kCsAccel);
    r.ang_vel = ReadVec(m + kCsAngVel);
    r.quat = {ReadF32(m + kCsQuat), ReadF32(m + kCsQuat + 4), ReadF32(m + kCsQuat + 8),
              ReadF32(m + kCsQuat + 12)};
    r.engine = ReadI16(m + kCsEngine);
    r.tach = ReadI16(m + kCsTach);
    r.steer = ReadF32(m + kCsSteer);
    ReadFloats(m + kCsSuspComp, r.susp_comp, 4);
    ReadFloats(m + kCsSpin, r.spin, 4);
    r.bits = ReadU32(m + kCsLinkBits);
    r.state_bits = ReadU32(m + kCsStateBits);
    r.ticks = ReadI32(m + kCsTicks);
    r.time_scale = ReadF32(m + kCsTimeScale);
    ReadFloats(m + kCsSuspPos, r.susp_pos, 4);
    ReadFloats(m + kCsSuspRate, r.susp_rate, 4);
    r.checkpoint = m[kCsCheckpoint];
    r.lap = static_cast<std::int8_t>(m[kCsLap]);
    r.follower_laps = static_cast<std::int8_t>(m[kCsFollowerLaps]);
    return r;
}

} // namespace

RemoteCarState gRemoteCarState[8];

// Unpacks into a local record first, so a rejected message leaves gRemoteCarState untouched.
std::int32_t OnCarStateMessage(const std::uint8_t* message, std::uint16_t length)
{
    RemoteCarState record{};
    std::uint16_t slot = 0;
    const std::int32_t result = UnpackCarState({message, length}, slot, record);
    if (result != 0) {
        return result;
    }
    // A slot with drone_here set ignores remote states, yet the message still counts as accepted
    // (0).
    if (gCarState[slot].drone_here != 0) {
        return 0;
    }
    // Interrupts are masked so that interrupt-level code sees the record and its fresh flag change
    // as a single step.
    const int old = SetInterruptLevel(0);
    record.fresh = 1;
    gRemoteCarState[slot] = record;
    SetInterruptLevel(old);
    return 0;
}

std::int32_t UnpackCarState(std::span<const std::uint8_t> message, std::uint16_t& slot,
                            RemoteCarState& record)
{
    if (message.size() < kCarStateLength) {
        return kLinkBadMessage;
    }
    // Works on a local copy, so mirroring never changes the caller's bytes.
    std::array<std::uint8_t, kCarStateLength> bytes{};
    std::copy_n(message.begin(), kCarStateLength, bytes.begin());
    const std::uint8_t* m = bytes.data();
    slot = ReadU16(m + kCsSlot);
    // The slot is checked before anything else is decoded.
    if (slot >= kCarSlots) {
        return kLinkBadMessage;
    }
    RemoteCarState r = ReadRecord(m);

    const float vectors[] = {r.pos.x,   r.pos.y,     r.pos.z,     r.vel.x,
                             r.vel.y,   r.vel.z,     r.accel.x,   r.accel.y,
                             r.accel.z, r.ang_vel.x, r.ang_vel.y, r.ang_vel.z};
    const float quat[] = {r.quat.w, r.quat.x, r.quat.y, r.quat.z};
    // Checks run on the unmirrored values. Mirroring only flips signs and swaps entries, and every
    // flipped or swapped field has a symmetric bound, so the checks still hold afterwards.
    if (!AllInRange(vectors, -kLargest, kLargest) ||
        !AllInRange(quat, -kLargestQuat, kLargestQuat) ||
        !AllInRange(r.susp_comp, -kLargest, kLargest) || !AllInRange(r.spin, -kLargest, kLargest) ||
        !AllInRange(r.susp_pos, -kLargest, kLargest) ||
        !AllInRange(r.susp_rate, -kLargest, kLargest) || !InRange(r.steer, -kLargest, kLargest) ||
        !InRange(r.time_scale, kLowestTimeScale, kHighestTimeScale) ||
        r.checkpoint > kLastCheckpoint || r.lap < -kMostLinkLaps || r.lap > kMostLinkLaps ||
        r.follower_laps < -kMostLinkLaps || r.follower_laps > kMostLinkLaps) {
        return kLinkBadMessage;
    }
    if (gTrackMirrored != 0) {
        MirrorCarStateMessage(bytes);
        // Re-decoded from the mirrored bytes, so send and receive share one byte-level transform.
        r = ReadRecord(m);
    }
    // The race keeps the follower laps unsigned and indexes car tables by the
    // model and engine kind.
    r.follower_laps = std::max<std::int8_t>(r.follower_laps, 0);
    r.bits = ClampLinkBits(r.bits);
    record = r;
    return 0;
}

void MirrorCarStateMessage(std::span<std::uint8_t> message)
{
    // Buffers that are too short are left unchanged.
    if (message.size() < kCarStateLength) {
        return;
    }
    std::uint8_t* m = message.data();
    // Negates the y components of velocity, position and acceleration, the x and z of angular
    // velocity, the w and y quaternion components, and the steering angle.
    NegateFloat(m + kCsVel + 4);
    NegateFloat(m + kCsPos + 4);
    NegateFloat(m + kCsAccel + 4);
    NegateFloat(m + kCsAngVel);
    NegateFloat(m + kCsAngVel + 8);
    NegateFloat(m + kCsQuat);
    NegateFloat(m + kCsQuat + 8);
    NegateFloat(m + kCsSteer);
    // Wheel arrays swap 0<->1 and 2<->3, and the two bit words swap their paired fields to match.
    SwapWheels(m + kCsSpin);
    SwapWheels(m + kCsSuspComp);
    SwapWheels(m + kCsSuspPos);
    SwapWheels(m + kCsSuspRate);
    WriteU32(m + kCsStateBits, MirrorStateBits(ReadU32(m + kCsStateBits)));
    WriteU32(m + kCsLinkBits, MirrorLinkBits(ReadU32(m + kCsLinkBits)));
}

// A car with place_state 0 always sends and a positive place_state never does. Only a negative one
// is judged by age and drift and counted in sends or skips. Example: a send at 1000 and now 1201
// gives age 201 > 200, so it sends. A drift of (0.2, 0.15, 0) has squared length 0.0625 and also
// sends.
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
    const Vec3 drift = car.render_pos - car.position;
    if (Since(now, record.last_ms) > kResendAfterMs || Dot(drift, drift) >= kDriftSquared) {
        ++record.sends;
        record.last_ms = now;
        return true;
    }
    ++record.skips;
    return false;
}

// Refreshes every link_ field before sending, so the message reads one consistent reference.
// render_orient and render_susp_comp are reset to the same simulated values.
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
    // Velocity is pre-scaled by step_scale, and that same factor is sent as the time scale.
    car.link_vel = car.world_vel * car.step_scale;
    car.link_pos = car.position;
    car.link_ang_vel = car.ang_vel;

    std::copy(orient, orient + 9, car.link_orient);
    std::copy(orient, orient + 9, car.render_orient);
    MatrixToQuat(car.link_orient, car.link_quat);
    // Each new reference starts with a zero quaternion rate.
    car.link_quat_rate = {};

    // Engine torque is saturated to fit the message's int16 field.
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

    // Zeroing all motion for a car with place_state >= 0 keeps remote extrapolation from moving
    // it.
    if (car.place_state >= 0) {
        // A car being placed is parked far below the road until it races again.
        car.link_accel = {};
        car.link_vel = {};
        car.link_ang_vel = {};
        std::fill(std::begin(car.link_susp_rate), std::end(car.link_susp_rate), 0.0f);
        car.link_pos.z = kParkedHeight;
    }

    // Only cars simulated here (the local car or a drone) are sent, and never in a solo race.
    if (gSoloRace == 0 && (car.drone_here != 0 || slot == gLocalSlot)) {
        SendCarStateMessage(slot);
    }
}

// Returns 0 both on a countdown skip and for an invalid slot; otherwise returns SendLinkMessage's
// result.
std::int32_t SendCarStateMessage(std::int16_t slot)
{
    if (!ValidSlot(slot)) {
        return 0;
    }
    SendRecord& record = gSendRecords[slot];
    const std::int32_t now = GameClockLow();
    // Example: last message at 5000 and now 5100. Since 100 < 125, nothing is sent and
    // last_message_ms stays 5000.
    if (gGameMode == kModeRaceCountdown && Since(now, record.last_message_ms) < kCountdownGapMs) {
        return 0;
    }
    record.last_message_ms = now;

    const CarState& car = gCarState[slot];
    std::array<std::uint8_t, kCarStateLength> message{};
    std::uint8_t* m = message.data();
    WriteU16(m + kCsTag, kLinkTagWord);
    WriteU16(m + kCsSlot, static_cast<std::uint16_t>(slot));
    WriteVec(m + kCsVel, car.link_vel);
    WriteVec(m + kCsPos, car.link_pos);
    Quaternion quat{};
    // The quaternion is recomputed from link_orient rather than read from link_quat.
    MatrixToQuat(car.link_orient, quat);
    WriteF32(m + kCsQuat, quat.w);
    WriteF32(m + kCsQuat + 4, quat.x);
    WriteF32(m + kCsQuat + 8, quat.y);
    WriteF32(m + kCsQuat + 12, quat.z);
    WriteU16(m + kCsEngine, static_cast<std::uint16_t>(car.link_engine));
    WriteU16(m + kCsTach, static_cast<std::uint16_t>(car.link_tach));
    WriteU32(m + kCsStateBits, car.link_state_bits);
    WriteU32(m + kCsLinkBits, static_cast<std::uint32_t>(car.link_bits));
    WriteF32(m + kCsSteer, car.link_steer);
    WriteFloats(m + kCsSpin, car.link_spin, kWheelCount);
    // Compression is sent from render_susp_comp, which PackCarState sets equal to susp_comp.
    WriteFloats(m + kCsSuspComp, car.render_susp_comp, kWheelCount);
    WriteU32(m + kCsTicks, static_cast<std::uint32_t>(car.link_ticks));
    WriteF32(m + kCsTimeScale, car.link_time_scale);
    WriteFloats(m + kCsSuspPos, car.link_susp_pos, kWheelCount);
    WriteFloats(m + kCsSuspRate, car.link_susp_rate, kWheelCount);
    WriteVec(m + kCsAccel, car.link_accel);
    WriteVec(m + kCsAngVel, car.link_ang_vel);
    m[kCsCheckpoint] = car.link_checkpoint;
    m[kCsLap] = static_cast<std::uint8_t>(car.link_lap);
    m[kCsFollowerLaps] = car.link_follower_laps;
    // Mirroring comes last, so every field above is written in local-track terms.
    if (gTrackMirrored != 0) {
        MirrorCarStateMessage(message);
    }
    return SendLinkMessage(message, kCarStateId, gLinkDestination);
}

// Send times are left alone, so the next resend decision is unaffected.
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

void ResetCarStateMessages()
{
    std::fill(std::begin(gRemoteCarState), std::end(gRemoteCarState), RemoteCarState{});
    std::fill(std::begin(gSendRecords), std::end(gSendRecords), SendRecord{});
}

} // namespace cvn
