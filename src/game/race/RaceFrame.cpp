/*
 * Runs the per-frame race step on the main thread over the shared gCarState and gCarView arrays,
 * both indexed by car slot. BeginRaceFrame resets the control modes and copies the local inputs
 * into the local car. It then extrapolates every live car to the current simulation tick and
 * publishes it into its view record. Cars simulated on this cabinet (the local slot and drones
 * here) also publish road words, state bits, panel damage and their link lap fields from their own
 * simulation; other cars publish only what their link fields hold. UpdateRaceCars then walks the
 * active-car list for crash timers, part callbacks, world triggers and out-of-race resets, and
 * ends with the stuck-car check.
 */
#include "game/race/RaceFrame.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/Saturate.h"
#include "game/race/CarRecovery.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceSetup.h"
#include "game/race/SimTick.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/items/WorldItems.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/CarState.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/track/RoadData.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace cvn {
namespace {

constexpr float kSpeedWordScale = 2.56f;
constexpr std::int32_t kRoadWordHoldMs = 200;
constexpr int kRoadFlagsTopShift = 14;
constexpr std::int32_t kHangingBump = 3;
constexpr float kCornerDentSquared = 1e9f;
constexpr float kDeepCompression = 2.0f;

// Simulation y, z, x: the vertical keeps its down-positive sign.
Vec3 Reordered(const Vec3& v)
{
    return {v.y, v.z, v.x};
}

// The word most wheels stand on (the lower wheel on a tie); a wheel in the air
// over no word takes no part. False when no wheel takes part.
bool VoteRoadWord(const CarState& car, const std::int16_t words[4], std::uint16_t& winner)
{
    int best = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        // An airborne wheel on word 0 is skipped, yet its 0 still adds to the score of any counted
        // wheel that also reads 0. Example: words {5, 5, 7, 0} with wheel 3 in the air: wheel 0
        // scores 2, wheel 1 also scores 2 but does not beat it, wheel 2 scores 1, so 5 wins.
        if (car.surface_class[i] == kSurfaceInAir && words[i] == 0) {
            continue;
        }
        int score = 1;
        for (int j = 0; j < kWheelCount; ++j) {
            if (j != i && words[j] == words[i]) {
                ++score;
            }
        }
        if (score > best) {
            best = score;
            winner = static_cast<std::uint16_t>(words[i]);
        }
    }
    // winner is written only when some wheel counts, so on false the caller's value is left as it
    // was.
    return best > 0;
}

void PublishRoadWords(const CarState& car, CarView& view)
{
    std::uint16_t word = 0;
    // Unlike road_word, road_flags follow the vote on the same frame.
    if (VoteRoadWord(car, car.surface_sound, word) && word != view.road_flags) {
        view.road_flags = word;
    }
    // Recomputed every frame, even without a vote, from the top two bits of the 16-bit word:
    // 0xC123 gives 3.
    view.road_flags_top = static_cast<std::uint8_t>(view.road_flags >> kRoadFlagsTopShift);

    // A differing vote first stamps road_word_since, and the word is taken only on a later frame
    // more than 200 ms on. The gap is subtracted unsigned, so a clock wrap still gives the true
    // gap. Example: stamped at 1000, a vote at 1150 waits and one at 1201 commits and clears the
    // stamp.
    if (VoteRoadWord(car, car.surface_extra, word) && word != view.road_word) {
        const std::int32_t now = GameClockLow();
        if (view.road_word_since == 0) {
            view.road_word_since = now;
        } else if (static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                             static_cast<std::uint32_t>(view.road_word_since)) >
                   kRoadWordHoldMs) {
            view.road_word = word;
            view.road_word_since = 0;
        }
        return;
    }
    // A vote equal to the current word, or no vote at all, clears the stamp, so the 200 ms must
    // pass without a break.
    view.road_word_since = 0;
}

void SetBit(std::uint32_t& bits, std::uint32_t bit, bool on)
{
    bits = on ? bits | bit : bits & ~bit;
}

void PublishStateBits(CarState& car, const CarView& view)
{
    std::uint32_t& bits = car.state_bits;
    // Crash bits follow crashed, but once the wreck bit is set they stay on after the crash ends.
    if (car.crashed != 0) {
        bits |= kCrashBits;
    } else if ((bits & kWreckedBit) == 0) {
        bits &= ~kCrashBits;
    }
    SetBit(bits, kBrakeBit, car.brake != 0.0f);
    const auto scraping = [&car](int front, int rear) {
        return car.contact_force[front].y != 0.0f && car.contact_force[rear].y != 0.0f;
    };
    // A side scrapes only when both of its wheels (pairs 0/2 and 1/3) feel vertical contact force
    // and the speed is above kScrapeSpeed.
    const bool fast = car.speed > kScrapeSpeed;
    SetBit(bits, kRightScrapeBit, fast && scraping(0, 2));
    SetBit(bits, kLeftScrapeBit, fast && scraping(1, 3));
    // The hanging bit sets at bump level 3 and clears only at 0; levels 1 and 2 leave it as it
    // was.
    if (car.bump_level == kHangingBump) {
        bits |= kHangingBit;
    } else if (car.bump_level == 0) {
        bits &= ~kHangingBit;
    }
    // view.solid still holds the previous publish's value because PublishCar overwrites it only
    // after this call. The faded bit therefore sets on a change from ghost to solid and clears on
    // a change from solid to ghost.
    if (view.solid == 0 && car.solid != 0) {
        bits |= kFadedBit;
    } else if (view.solid != 0 && car.solid == 0) {
        bits &= ~kFadedBit;
    }
}

// What a car simulated on this cabinet publishes from its own simulation.
void PublishOwnCar(CarState& car, CarView& view)
{
    PublishRoadWords(car, view);
    PublishStateBits(car, view);
    for (int i = 0; i < kWheelCount; ++i) {
        UpdateCornerDamage(car, i);
    }
    view.vel_body = car.vel;
    for (int i = 0; i < kWheelCount; ++i) {
        const float* f = car.road_frame[i].m;
        // Elements 2, 5 and 8 of the road frame, reordered as Reordered does, with the first and
        // last components negated.
        view.road_up[i] = {-f[5], f[8], -f[2]};
    }
    // The link fields are filled from the simulation here, so PublishCar's reads below see current
    // values for own cars. Other cars keep whatever their link fields already hold.
    car.link_lap = car.lap;
    car.link_follower_laps = view.follower_laps;
    // Only the low 8 bits of the checkpoint fit the link field.
    car.link_checkpoint = static_cast<std::uint8_t>(car.checkpoint & 0xFF);
}

void PublishCar(std::int16_t slot)
{
    CarState& car = gCarState[slot];
    CarView& view = gCarView[slot];
    // Every pose field comes from the render_ pose ExtrapolateCarsForRender wrote, not from the
    // last step. Wheel positions are body offsets rotated by the render orientation and added to
    // the centre before conversion to render axes.
    view.position = SimToRender(car.render_pos);
    SimToRenderMatrix(car.render_orient, view.orient);
    for (int i = 0; i < kWheelCount; ++i) {
        view.wheel_pos[i] =
            SimToRender(car.render_pos + MultiplyMatrix(car.render_orient, car.wheel_offset[i]));
    }
    view.velocity = Reordered(car.render_vel);
    view.world_vel_sim = car.render_vel;
    view.position_sim = car.render_pos;
    view.link_accel = Reordered(car.link_accel);
    std::copy(std::begin(car.wheel_world), std::end(car.wheel_world), view.wheel_world_sim);
    std::copy(std::begin(car.wheel_offset), std::end(car.wheel_offset), view.wheel_offset);
    std::copy(std::begin(car.link_spin), std::end(car.link_spin), view.wheel_spin);
    view.tach = car.link_tach;
    const auto bits = static_cast<std::uint32_t>(car.link_bits);
    // link_bits packs the model in bits 0-3 and the engine kind in bits 4-6: 0x35 gives engine 3,
    // model 5.
    view.engine_kind = static_cast<std::int16_t>((bits >> 4) & 7U);
    view.car_model = static_cast<std::int16_t>(bits & 15U);
    view.crashed = car.crashed;

    if (car.drone_here != 0 || slot == gLocalSlot) {
        PublishOwnCar(car, view);
    }

    view.lap = car.link_lap;
    view.follower_laps_sent = car.link_follower_laps;
    view.checkpoint = car.link_checkpoint;
    view.speedo = car.speedo;

    // The render follower advances only for a racing car that is neither crashed nor out of the
    // race.
    if (view.out_of_race == 0 && car.crashed == 0 && car.place_state == kRacing) {
        UpdateRenderFollower(slot);
    }

    view.state_bits = car.state_bits;
    view.solid = car.solid;
    // ghost_since_ms 0 means solid. The first ghost frame stamps the clock and resets the blink
    // state, and later ghost frames keep that stamp.
    if (view.solid != 0) {
        view.ghost_since_ms = 0;
    } else if (view.ghost_since_ms == 0) {
        view.ghost_since_ms = GameClockLow();
        view.blink_count = -1;
        view.blink_phase = 0xFF;
    }
    view.pose_valid = car.pose_valid;
}

template <typename Visit> void ForEachLiveSlot(Visit visit)
{
    // Visits live slots in slot order, passing each slot number to the visitor.
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        if (gCarState[slot].live != 0) {
            visit(slot);
        }
    }
}

} // namespace

void UpdateCornerDamage(CarState& car, int corner)
{
    if (corner < 0 || corner >= kWheelCount) {
        return;
    }
    const Vec3& force = car.contact_force[corner];
    // A dent also needs a solid car and compression no deeper than 2.0; an out-of-range corner was
    // already ignored.
    if (Dot(force, force) < kCornerDentSquared || car.solid == 0 ||
        car.susp_comp[corner] > kDeepCompression) {
        return;
    }
    const int shift = kCornerPanelShift[static_cast<std::size_t>(corner)];
    const std::uint32_t level = PanelLevel(car.state_bits, shift);
    // The panel level climbs one per qualifying frame and stops at 2: 0, 1, 2, 2.
    if (level < 2) {
        SetPanelLevel(car.state_bits, shift, level + 1);
    }
}

void ExtrapolateCarsForRender(std::int32_t ticks)
{
    ForEachLiveSlot([ticks](std::int16_t slot) {
        CarState& car = gCarState[slot];
        if (car.drone_here != 0 || slot == gLocalSlot) {
            // Elapsed ticks are subtracted unsigned and then read as signed, so a counter wrap
            // still gives the small true gap. Example: ticks 1010 after a step at 1000 gives s =
            // 10 × kSecondsPerTick × step_scale.
            const float s = static_cast<float>(static_cast<std::int32_t>(
                                static_cast<std::uint32_t>(ticks) -
                                static_cast<std::uint32_t>(car.last_step_ticks))) *
                            kSecondsPerTick * car.step_scale;
            // Own cars move linearly from the last step with a small-angle rotation; suspension
            // compression is copied rather than extrapolated.
            car.render_vel = car.world_vel;
            car.render_pos = car.position + car.world_vel * s;
            std::copy(Orient(car), Orient(car) + 9, car.render_orient);
            RotateMatrixSmall(car.ang_vel * s, car.render_orient);
            for (int i = 0; i < kWheelCount; ++i) {
                car.render_susp_comp[i] = car.susp_comp[i];
                car.render_susp_pos[i] = car.susp_pos[i] + car.susp_rate[i] * s;
            }
            return;
        }
        const float s =
            static_cast<float>(static_cast<std::int32_t>(
                static_cast<std::uint32_t>(ticks) - static_cast<std::uint32_t>(car.link_ticks))) *
            kSecondsPerTick * car.link_time_scale;
        // Other cars extrapolate from their link reference with the link's own time scale.
        ExtrapolateCar(car, s);
        for (int i = 0; i < kWheelCount; ++i) {
            car.render_susp_pos[i] = car.link_susp_pos[i] + car.link_susp_rate[i] * s;
        }
    });
}

void PublishSimState()
{
    // Extrapolation must come before the publish, since PublishCar reads the render_ fields
    // written here.
    ExtrapolateCarsForRender(static_cast<std::int32_t>(static_cast<std::uint32_t>(SimTimeTicks())));
    ForEachLiveSlot(PublishCar);
}

void CaptureLocalControls()
{
    // The crash limit is set before CopyCarControls, so the local car copies the race limit. The
    // gear read afterwards overwrites the clutch and gear that copy wrote.
    gCrashLimitWord = kRaceCrashLimit;
    CarState& local = gCarState[gLocalSlot];
    CopyCarControls(local);
    std::uint16_t gear = 0;
    local.ctl_clutch = static_cast<std::int16_t>(GetPlayerGear(&gear, &local.ctl_auto));
    local.ctl_gear = static_cast<std::int16_t>(gear);
    // With no valid viewed slot, the tach and speed words keep last frame's values.
    if (gViewedSlot < 0 || gViewedSlot >= kCarSlots) {
        return;
    }
    const CarState& viewed = gCarState[gViewedSlot];
    gViewedTach = viewed.tach;
    // Each component is scaled and saturated to 32 bits, then squared in 64 bits, and the sum is
    // capped at INT32_MAX. Example: velocity (100, 0, 0) gives 256 and a square of 65,536.
    const auto component = [](float v) -> std::int64_t {
        return SaturateToInt32(v * kSpeedWordScale);
    };
    const std::int64_t x = component(viewed.world_vel.x);
    const std::int64_t y = component(viewed.world_vel.y);
    const std::int64_t z = component(viewed.world_vel.z);
    gViewedSpeedSq = static_cast<std::int32_t>(
        std::min<std::int64_t>(x * x + y * y + z * z, std::numeric_limits<std::int32_t>::max()));
}

void BeginRaceFrame()
{
    SampleBrake();
    // The control modes return to normal driving before CaptureLocalControls copies them into the
    // local car.
    gControlMode = kNormalDriving;
    gEngineControl = kEngineIdleDrive;
    FinishPendingRespawns();
    CaptureLocalControls();
    PublishSimState();
    UpdateCamera();
}

std::int32_t PollGameInputs()
{
    return static_cast<std::int32_t>(ReadSwitchWord0());
}

void UpdateRaceCars()
{
    BeginRaceFrame();
    UpdateRaceOrder();
    DetectCheckpointCrossings();
    // The first gCarCount records' active_car fields form the live list; an out-of-range entry is
    // skipped.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        UpdateCrashTimer(slot);
        RunCarPartCallbacks(slot);
        // World triggers run only for the viewed car and for drones driven here.
        if (slot == gViewedSlot || IsLocalDrone(gCarState[slot])) {
            CheckWorldTriggers(slot);
        }
        if (gCarView[slot].out_of_race != 0) {
            // An out-of-race car stops simulating and is reset back on the road within the same
            // frame.
            FreezeCar(slot);
            ResetCar(kBackOnRoad, slot);
        }
    }
    CheckStuckCars();
}

} // namespace cvn
