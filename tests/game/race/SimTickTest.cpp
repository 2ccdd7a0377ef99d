// The race's frame with injected tick times: the drone schedule, each car's
// time step and its scales, the attract race's slots, the dead reckoning and
// attitude blend of other cabinets' cars, the publish into the view records,
// the link reference a car keeps and when it is resent, the state bits a car
// of this cabinet publishes, the local control words, the race set-up's car
// lists and the local car held by a camera sequence.

#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameQuaternion.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceSetup.h"
#include "game/race/SimTick.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/ScriptedCamera.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ios>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

// Ticks are 10 µs each: 500 of them make the 5 ms a Tick() covers, and StepCar over 500 ticks
// yields a step_dt of 0.005 s times the step scale.
constexpr std::int32_t kTicksPerStep = 500;

// Fixture for the race's simulation frame; every test drives time only through clock_, so each
// tick time seen by SimTick, StepCar and PublishSimState is set here.
class SimTickTest : public test::RaceTest
{
protected:
    // Resets the modules, loads a flat square road, starts a race with the given number of drones,
    // then moves the clock on by a full second.
    void Race(int drones)
    {
        test::ResetRaceModules();
        LoadRoad(TrackBuilder().FlatSquare());
        test::StartRace(drones);
        // A full second passes before the first Tick, so the first step spans more than the 0.1 s
        // clamp that TimeStepClampsAndScales checks.
        clock_.AdvanceMs(1000);
    }
    // One 5 ms period; the slots whose cars stepped in it.
    std::vector<int> Tick()
    {
        // A slot counts as stepped when its last_step_ticks changes; a frozen car's clock still
        // moves, so a frozen car is reported as stepped too.
        std::int32_t before[kCarSlots];
        for (int k = 0; k < kCarSlots; ++k) {
            before[k] = gCarState[k].last_step_ticks;
        }
        // 5000 µs is exactly kTicksPerStep ticks.
        clock_.AdvanceMicros(5000);
        SimTick();
        std::vector<int> stepped;
        // Slots are scanned in ascending order, so front() is slot 0 whenever the local car
        // stepped.
        for (int k = 0; k < kCarSlots; ++k) {
            if (gCarState[k].last_step_ticks != before[k]) {
                stepped.push_back(k);
            }
        }
        return stepped;
    }
    // A live car of another cabinet in slot 2.
    CarState& RemoteCar()
    {
        // link_time_scale 1 makes extrapolation run at clock speed, and link_ticks set to now
        // gives the reference an age of zero; OldReferencesParkTheCarOutOfSight measures its 2 s
        // limit from here.
        CarState& car = gCarState[2];
        car.live = 1;
        car.slot = 2;
        car.link_time_scale = 1.0f;
        car.link_ticks = clock_.Ticks();
        return car;
    }

    test::RaceClock clock_;
};

TEST_F(SimTickTest, DroneScheduleByCount)
{
    struct Case
    {
        int drones;
        // Ticks between two steps of a drone (0: up to 3, two drones a tick).
        int period;
    };
    // Three ticks per step for one drone; four for two, three or seven; with four to six drones
    // there is no fixed period, and every tick carries the maximum three steps.
    const Case cases[] = {{1, 3}, {2, 4}, {3, 4}, {4, 0}, {5, 0}, {6, 0}, {7, 4}};
    for (const Case& c : cases) {
        Race(c.drones);
        std::vector<int> last(kCarSlots, -1);
        // Gaps are only checked from tick 12, after the schedule has settled past the first,
        // clamped step.
        for (int tick = 0; tick < 48; ++tick) {
            const std::vector<int> stepped = Tick();
            ASSERT_FALSE(stepped.empty());
            ASSERT_EQ(stepped.front(), 0) << "the local car steps every tick";
            ASSERT_LE(stepped.size(), 3U) << "at most three physics steps a tick";
            for (std::size_t i = 1; i < stepped.size(); ++i) {
                const int slot = stepped[i];
                // A gap needs an earlier step of the same slot; last[] starts at -1 for that
                // reason.
                if (tick >= 12 && last[slot] >= 0) {
                    const int gap = tick - last[slot];
                    if (c.period > 0) {
                        ASSERT_EQ(gap, c.period) << c.drones << " drones, slot " << slot;
                        // A drone's step spans its whole period, for example 4 ticks × 5 ms = 0.02
                        // s.
                        EXPECT_NEAR(gCarState[slot].step_dt, c.period * 0.005f, 1e-6f);
                    } else {
                        // No fixed period: each drone must still come round within three ticks,
                        // and the tick is full.
                        ASSERT_LE(gap, 3) << c.drones << " drones, slot " << slot;
                        ASSERT_EQ(stepped.size(), 3U);
                    }
                }
                last[slot] = tick;
            }
        }
        // Every drone must have stepped within the last four ticks; a slot never scheduled keeps
        // -1 and fails.
        for (int slot = 1; slot <= c.drones; ++slot) {
            EXPECT_GE(last[slot], 48 - 4) << c.drones << " drones: slot " << slot << " stepped";
        }
        EXPECT_NEAR(gCarState[0].step_dt, 0.005f, 1e-6f);
    }
}

TEST_F(SimTickTest, TimeStepClampsAndScales)
{
    Race(0);
    CarState& car = gCarState[0];
    // The first step after set-up covers everything since tick 0: clamped to 0.1 s.
    Tick();
    // More than a second has passed since set-up, so the step is cut to 0.1 s.
    EXPECT_FLOAT_EQ(car.step_dt, 0.1f);
    Tick();
    EXPECT_NEAR(car.step_dt, 0.005f, 1e-7f);

    // A surface speed of 15 on wheel 0 turns the step scale into 2.00005, and step_dt carries the
    // same factor.
    car.surface_speed[0] = 15;
    StepCar(0, car.last_step_ticks + kTicksPerStep);
    EXPECT_FLOAT_EQ(car.step_scale, 2.00005f);
    EXPECT_FLOAT_EQ(car.step_dt, 0.005f * 2.00005f);

    car.surface_speed[0] = 0;
    // With no surface speed, the scale is time_scale times drone_time_factor: 1.5 × 0.5 = 0.75.
    car.time_scale = 1.5f;
    car.drone_time_factor = 0.5f;
    StepCar(0, car.last_step_ticks + kTicksPerStep);
    EXPECT_FLOAT_EQ(car.step_scale, 0.75f);

    car.time_scale = 1.0f;
    car.drone_time_factor = 1.0f;
    // Just below INT32_MAX; adding 500 wraps to a negative int32, and the elapsed time must still
    // come out as 500 ticks.
    car.last_step_ticks = 0x7FFFFF00;
    StepCar(0, static_cast<std::int32_t>(0x7FFFFF00u + 500u));
    EXPECT_NEAR(car.step_dt, 0.005f, 1e-7f) << "across the 32-bit wrap";
    // A target 100 ticks behind the last step still gives a positive step of 0.001 s.
    StepCar(0, car.last_step_ticks - 100);
    EXPECT_FLOAT_EQ(car.step_dt, 0.001f) << "a step back in time";
}

TEST_F(SimTickTest, FrozenAndNotRunningCarsStandStill)
{
    Race(1);
    Tick();
    // A frozen car keeps its step clock running but does not move.
    FreezeCar(1);
    const std::int32_t frozen = gCarState[1].last_step_ticks;
    const Vec3 at = gCarState[1].position;
    for (int i = 0; i < 8; ++i) {
        Tick();
    }
    EXPECT_NE(gCarState[1].last_step_ticks, frozen) << "its clock still moves";
    EXPECT_EQ(gCarState[1].position.x, at.x);
    // With the race stopped, no slot's step clock advances, so Tick reports nothing.
    ClearRaceRunning();
    const std::int32_t stopped = gCarState[0].last_step_ticks;
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(gCarState[0].last_step_ticks, stopped);
}

TEST_F(SimTickTest, AttractRaceSlotsAndTrackRotation)
{
    // Local slot 2 and viewed slot 1: the viewed slot moves on by one, but 2 is local, so it lands
    // on 3.
    gLocalSlot = 2;
    gViewedSlot = 1;
    gLinkGroup = 255;
    SelectTrackAndSlots(3);
    EXPECT_EQ(gTrackIndex, 3);
    EXPECT_EQ(gViewedSlot, 3) << "the local slot is skipped";
    for (int k = 0; k < kCarSlots; ++k) {
        const RaceSlot& s = gRaceSlot[k];
        EXPECT_EQ(s.track, 3);
        // The local slot gets flags 0 and node 2|8. Every other slot is a 0x3B drone on node 2,
        // numbered without the local slot: slots 0 and 1 take 0 and 1, slots 3 to 7 take 2 to 6.
        if (k == 2) {
            EXPECT_EQ(s.flags, 0);
            EXPECT_EQ(s.node, 2 | 8);
        } else {
            EXPECT_EQ(s.flags, 0x3B);
            EXPECT_EQ(s.node, 2);
            EXPECT_EQ(s.drone_number, k < 2 ? k : k - 1);
        }
    }
    EXPECT_EQ(gAutoTransmission, 1);
    EXPECT_EQ(gSoloRace, 1);
    EXPECT_EQ(gLinkSession, 455);

    // Track 7 picks a track from the rotation, within 0..6, and records it in gTrackRotation.
    SelectTrackAndSlots(7);
    EXPECT_GE(gTrackIndex, 0);
    EXPECT_LE(gTrackIndex, 6);
    EXPECT_EQ(gTrackRotation, gTrackIndex);
    // From rotation 5 the next pick is 6; with the rotation then at 6, 0xFFFF yields track 0.
    gTrackRotation = 5;
    SelectTrackAndSlots(7);
    EXPECT_EQ(gTrackIndex, 6);
    SelectTrackAndSlots(0xFFFF);
    EXPECT_EQ(gTrackIndex, 0);
    SelectTrackAndSlots(3);
    EXPECT_EQ(gTrackRotation, 0) << "a chosen track leaves the rotation";

    // Viewed 6 would move to 7, but 7 is local, so it wraps to 0.
    gLocalSlot = 7;
    gViewedSlot = 6;
    SelectTrackAndSlots(0);
    EXPECT_EQ(gViewedSlot, 0);
}

TEST_F(SimTickTest, OldReferencesParkTheCarOutOfSight)
{
    Race(0);
    CarState& car = RemoteCar();
    // An unnormalised identity quaternion (w = 2).
    car.link_pos = {10.0f, 20.0f, -5.0f};
    car.link_vel = {1.0f, 2.0f, 3.0f};
    car.link_quat = {2.0f, 0.0f, 0.0f, 0.0f};
    // Just under 2 s. Render x is simulation y, and render y is minus simulation z: 20 + 2 ×
    // 1.99999 and -(-5 + 3 × 1.99999).
    clock_.AdvanceMicros(1999990);
    PublishSimState();
    EXPECT_NEAR(gCarView[2].position.x, 20.0f + 2.0f * 1.99999f, 1e-3f);
    EXPECT_NEAR(gCarView[2].position.y, 5.0f - 3.0f * 1.99999f, 1e-3f);
    // The age is now past 2 s. The car drops to render y -200 with zero velocity, but x 24 and z
    // 12 are simulation y and x moved on for exactly 2 s (20 + 2 × 2, 10 + 1 × 2).
    clock_.AdvanceMicros(20);
    PublishSimState();
    EXPECT_FLOAT_EQ(gCarView[2].position.y, -200.0f);
    EXPECT_FLOAT_EQ(gCarView[2].position.x, 24.0f);
    EXPECT_FLOAT_EQ(gCarView[2].position.z, 12.0f);
    EXPECT_EQ(gCarView[2].velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(gCarView[2].orient[0], 1.0f);
}

TEST_F(SimTickTest, ReceivedAttitudesBlendThroughTheNearerSign)
{
    Race(0);
    CarState& car = RemoteCar();
    car.pose_valid = 1;
    car.link_quat = {1.0f, 0.0f, 0.0f, 0.0f};
    RemoteCarState& remote = gRemoteCarState[2];
    // Nearly the negative of link_quat, so it is almost the same attitude with the opposite sign.
    // Blending through the nearer sign keeps the render axes near identity all the way, and
    // link_quat ends sign-flipped at (0.9998, 0.02).
    remote.quat = {-0.9998f, -0.02f, 0.0f, 0.0f};
    remote.vel = {5.0f, 0.0f, 0.0f};
    remote.time_scale = 1.0f;
    // Bit layout read back below: car model in bits 0–3, engine kind from bit 4, solid in bit 8,
    // and wheel 0's surface class from bit 19.
    remote.bits = 11 | (2 << 4) | (1 << 8) | (5 << 19);
    remote.fresh = 1;
    ApplyRemoteCarStates();
    EXPECT_EQ(remote.fresh, 0);
    // A received attitude starts a 30-step blend; each ExtrapolateCar call uses one step.
    EXPECT_EQ(car.link_blend_count, 30);
    EXPECT_EQ(car.world_vel.x, 5.0f);
    EXPECT_EQ(car.car_model, 11);
    EXPECT_EQ(car.engine_kind, 2);
    EXPECT_EQ(car.solid, 1);
    EXPECT_EQ(car.surface_class[0], 5);
    EXPECT_EQ(car.speed, 0.0f) << "from the render velocity, not yet extrapolated";
    for (int i = 0; i < 30; ++i) {
        // A zero time step isolates the attitude blend from any movement.
        ExtrapolateCar(car, 0.0f);
        ASSERT_GT(car.render_orient[0], 0.99f) << i;
        ASSERT_GT(car.render_orient[4], 0.99f) << i;
    }
    EXPECT_EQ(car.link_blend_count, 0);
    EXPECT_NEAR(car.link_quat.w, 0.9998f, 1e-5f);
    EXPECT_NEAR(car.link_quat.x, 0.02f, 1e-5f);

    // Before the first message the attitude is taken at once.
    CarState& fresh = gCarState[3];
    // pose_valid is not set, so the attitude is taken at once with a blend count of 1. (w 0, z 3)
    // normalises to a half turn about z, giving orient[0] = -1 and orient[8] = 1.
    fresh.live = 1;
    gRemoteCarState[3] = remote;
    gRemoteCarState[3].quat = {0.0f, 0.0f, 0.0f, 3.0f};
    gRemoteCarState[3].fresh = 1;
    ApplyRemoteCarStates();
    EXPECT_EQ(fresh.pose_valid, 1);
    EXPECT_EQ(fresh.link_blend_count, 1);
    EXPECT_FLOAT_EQ(fresh.render_orient[0], -1.0f);
    EXPECT_FLOAT_EQ(fresh.render_orient[8], 1.0f);

    // Cars of this cabinet take no received state.
    gRemoteCarState[1].fresh = 1;
    gCarState[1].live = 1;
    // drone_here marks the car as simulated on this cabinet, so its message stays unconsumed.
    gCarState[1].drone_here = 1;
    ApplyRemoteCarStates();
    EXPECT_EQ(gRemoteCarState[1].fresh, 1);
}

TEST_F(SimTickTest, PublishesInRenderAxes)
{
    Race(0);
    CarState& car = RemoteCar();
    car.link_pos = {1.0f, 2.0f, 3.0f};
    car.link_vel = {4.0f, 5.0f, 6.0f};
    car.link_accel = {7.0f, 8.0f, 9.0f};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, car.render_orient);
    // Car model 9 and engine kind 3, in the same bit layout ApplyRemoteCarStates reads.
    car.link_bits = 9 | (3 << 4);
    PublishSimState();
    const CarView& view = gCarView[2];
    // Position maps as render (x, y, z) = (sim y, -sim z, sim x); velocity maps the same way but
    // keeps the sign on the vertical, as does link_accel.
    EXPECT_EQ(view.position.x, 2.0f);
    EXPECT_EQ(view.position.y, -3.0f);
    EXPECT_EQ(view.position.z, 1.0f);
    EXPECT_EQ(view.velocity.x, 5.0f);
    EXPECT_EQ(view.velocity.y, 6.0f) << "the vertical keeps the simulation's sign";
    EXPECT_EQ(view.velocity.z, 4.0f);
    EXPECT_EQ(view.link_accel.y, 9.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(view.orient[i], identity[i]) << i;
    }
    EXPECT_EQ(view.car_model, 9);
    EXPECT_EQ(view.engine_kind, 3);

    // A car of this cabinet from its last step, moved on by its own velocity.
    CarState& local = gCarState[0];
    // 250 ticks = 2.5 ms at 10 ft/s along simulation x with scale 1 adds 0.025 to render z.
    local.world_vel = {10.0f, 0.0f, 0.0f};
    local.step_scale = 1.0f;
    local.last_step_ticks = clock_.Ticks() - 250;
    const float x = local.position.x;
    PublishSimState();
    EXPECT_NEAR(gCarView[0].position.z, x + 0.025f, 1e-4f);
}

TEST_F(SimTickTest, RoadWordsByVote)
{
    Race(0);
    CarState& car = gCarState[0];
    CarView& view = gCarView[0];
    // Every wheel is set to surface class 0 with the same sound and extra words, so all four vote
    // alike.
    const auto publishWith = [&](std::int16_t sound, std::int16_t extra) {
        for (int i = 0; i < kWheelCount; ++i) {
            car.surface_class[i] = 0;
            car.surface_sound[i] = sound;
            car.surface_extra[i] = extra;
        }
        PublishSimState();
    };
    publishWith(0x4010, static_cast<std::int16_t>(0x8005));
    EXPECT_EQ(view.road_flags, 0x4010) << "road flags change at once";
    EXPECT_EQ(view.road_flags_top, 1);
    EXPECT_EQ(view.road_word, 0);
    // A new road word must hold for more than 200 ms: it is still 0 at 200 ms, takes 0x8005 at 201
    // ms, and road_word_since then resets to 0.
    clock_.AdvanceMs(200);
    publishWith(0x4010, static_cast<std::int16_t>(0x8005));
    EXPECT_EQ(view.road_word, 0) << "held for 200 ms";
    clock_.AdvanceMs(1);
    publishWith(0x4010, static_cast<std::int16_t>(0x8005));
    EXPECT_EQ(view.road_word, 0x8005);
    EXPECT_EQ(view.road_word_since, 0);

    // Two wheels each: the lower wheel's word wins; wheels in the air over no
    // word take no part.
    car.surface_sound[0] = 0x11;
    // Two wheels against two: the tie goes to the lower wheel's word, 0x11.
    car.surface_sound[1] = 0x11;
    car.surface_sound[2] = 0x22;
    car.surface_sound[3] = 0x22;
    PublishSimState();
    EXPECT_EQ(view.road_flags, 0x11);
    for (int i = 0; i < kWheelCount; ++i) {
        // Class 6 with word 0 stands for a wheel in the air over no word; only wheel 3 votes, so
        // 0x33 wins.
        car.surface_class[i] = 6;
        car.surface_sound[i] = 0;
    }
    car.surface_class[3] = 0;
    car.surface_sound[3] = 0x33;
    PublishSimState();
    EXPECT_EQ(view.road_flags, 0x33);
}

TEST_F(SimTickTest, CornerDamageFromTheRoad)
{
    struct Case
    {
        float force;
        std::uint8_t solid;
        float compression;
        std::uint32_t level;
    };
    // The vertical contact force counts from a magnitude of 31623, of either sign. A car that is
    // not solid takes no damage, and compression above 2.0 blocks it while exactly 2.0 does not.
    const Case cases[] = {{31623.0f, 1, 0.0f, 1},
                          {31622.0f, 1, 0.0f, 0},
                          {-31623.0f, 1, 2.0f, 1},
                          {31623.0f, 0, 0.0f, 0},
                          {31623.0f, 1, 2.01f, 0}};
    // Each corner owns a two-bit field of state_bits at these shifts, not in corner order.
    const int shifts[4] = {28, 30, 24, 26};
    for (const Case& c : cases) {
        for (int corner = 0; corner < kWheelCount; ++corner) {
            CarState car{};
            car.solid = c.solid;
            car.contact_force[corner] = {0.0f, 0.0f, c.force};
            car.susp_comp[corner] = c.compression;
            UpdateCornerDamage(car, corner);
            EXPECT_EQ((car.state_bits >> shifts[corner]) & 3U, c.level)
                << c.force << " on " << corner;
            // After three updates, a damaged corner reads level 2.
            UpdateCornerDamage(car, corner);
            UpdateCornerDamage(car, corner);
            EXPECT_EQ((car.state_bits >> shifts[corner]) & 3U, c.level == 0 ? 0U : 2U);
        }
    }
}

// The state bits a car of this cabinet publishes from its own simulation.
TEST_F(SimTickTest, PublishedStateBits)
{
    Race(0);
    CarState& car = gCarState[0];
    CarView& view = gCarView[0];
    // Defaults describe a quiet car: bump level 1, both solid flags set, no crash, brake or
    // lateral force.
    struct Case
    {
        const char* what;
        std::uint32_t before;
        std::uint8_t crashed = 0;
        float brake = 0.0f;
        float speed = 0.0f;
        // Lateral road force at box corners 0..3.
        std::array<float, 4> lateral{};
        std::int16_t bump = 1;
        std::uint8_t view_solid = 1;
        std::uint8_t car_solid = 1;
        std::uint32_t after = 0;
    };
    const std::array<float, 4> all{5, -5, 5, -5};
    // Crashing sets 0x70 and keeps other bits, and bit 0x10 keeps 0x60; brake sets 0x1000. Above
    // speed 20, lateral force on corners 0 and 2 sets 0x80 and on corners 1 and 3 sets 0x100. Bump
    // level 3 sets 0x800, which 2 keeps and 0 clears. 0x8 follows a non-solid view over a solid
    // car.
    const Case cases[] = {
        {.what = "crashed: smoke", .before = 0, .crashed = 1, .after = 0x70},
        {.what = "crashed keeps others", .before = 0x8000, .crashed = 1, .after = 0x8070},
        {.what = "bit 4 keeps them", .before = 0x70, .after = 0x70},
        {.what = "without bit 4 they go", .before = 0x60, .after = 0},
        {.what = "brake", .before = 0, .brake = 0.25f, .after = 0x1000},
        {.what = "brake off", .before = 0x1000, .after = 0},
        {.what = "right scrape",
         .before = 0,
         .speed = 20.5f,
         .lateral = {5, 0, -5, 0},
         .after = 0x80},
        {.what = "left scrape",
         .before = 0,
         .speed = 20.5f,
         .lateral = {0, 5, 0, 5},
         .after = 0x100},
        {.what = "one corner", .before = 0, .speed = 20.5f, .lateral = {5, 5, 0, 0}, .after = 0},
        {.what = "too slow", .before = 0x180, .speed = 20.0f, .lateral = all, .after = 0},
        {.what = "hanging", .before = 0, .bump = 3, .after = 0x800},
        {.what = "hanging kept", .before = 0x800, .bump = 2, .after = 0x800},
        {.what = "hanging ends", .before = 0x800, .bump = 0, .after = 0},
        {.what = "faded", .before = 0, .view_solid = 0, .car_solid = 1, .after = 0x8},
        {.what = "faded ends", .before = 0x8, .view_solid = 1, .car_solid = 0, .after = 0},
        {.what = "faded kept", .before = 0x8, .after = 0x8},
        {.what = "not faded kept", .before = 0, .view_solid = 0, .car_solid = 0, .after = 0}};
    // One car and view serve every case, so each case rewrites all inputs, with state_bits
    // starting from its own value.
    for (const Case& c : cases) {
        car.state_bits = c.before;
        car.crashed = c.crashed;
        car.brake = c.brake;
        car.speed = c.speed;
        for (int i = 0; i < kWheelCount; ++i) {
            car.contact_force[i] = {0.0f, c.lateral[static_cast<std::size_t>(i)], 0.0f};
        }
        car.bump_level = c.bump;
        view.solid = c.view_solid;
        car.solid = c.car_solid;
        PublishSimState();
        EXPECT_EQ(car.state_bits, c.after) << c.what << std::hex << " " << car.state_bits;
        // The view receives the same bits the car keeps.
        EXPECT_EQ(view.state_bits, c.after) << c.what;
    }
}

// The local controls taken each race frame, and the viewed car's two sound
// words: its tach and its speed squared from truncated components.
TEST_F(SimTickTest, LocalControlsAndTheViewedCarsSoundWords)
{
    Race(1);
    test::HeldControls controls;
    controls.gear = 2;
    // The held controls supply gear 2 unless reverse is held.
    SetControlSource(&controls);
    struct Case
    {
        std::uint16_t automatic;
        bool reverse;
        std::int16_t gear;
        std::int16_t clutch;
    };
    gGearSelection = 2;
    // Manual, not reversing: the selected gear 2 passes through and clutch 0.5 appears as 2048.
    gClutchValue.store(0.5f);
    // Automatic gives kGearOutAutomatic with clutch 0; a held reverse gives kGearOutReverse in
    // both modes, and only manual keeps the clutch.
    const Case cases[] = {{1, false, kGearOutAutomatic, 0},
                          {0, false, 2, 2048},
                          {1, true, static_cast<std::int16_t>(kGearOutReverse), 0},
                          {0, true, static_cast<std::int16_t>(kGearOutReverse), 2048}};
    for (const Case& c : cases) {
        gAutoTransmission = c.automatic;
        controls.held = c.reverse ? kControlGearReverse : 0;
        gBrake4096 = 1234;
        gGearControl = 3;
        gControlMode = 5;
        gEngineControl = 6;
        // Whatever the crash limit word held, capture sets it to 3900 and copies it into the local
        // car.
        gCrashLimitWord = 0x7FFF;
        CaptureLocalControls();
        const CarState& local = gCarState[0];
        EXPECT_EQ(gCrashLimitWord, 3900);
        EXPECT_EQ(local.ctl_crash_limit, 3900);
        EXPECT_EQ(local.ctl_brake, 1234);
        EXPECT_EQ(local.ctl_mode, 5);
        EXPECT_EQ(local.ctl_engine, 6);
        EXPECT_EQ(local.ctl_gear, c.gear) << c.automatic << c.reverse;
        EXPECT_EQ(local.ctl_auto, c.automatic);
        EXPECT_EQ(local.ctl_clutch, c.clutch) << c.automatic << c.reverse;
    }
    SetControlSource(nullptr);

    // The viewed drone: 1.5, -2.9 and 0.9 ft/s make 3.84, -7.424 and 2.304,
    // truncated to 3, -7 and 2.
    gViewedSlot = 1;
    gCarState[1].tach = 4321;
    gCarState[1].world_vel = {1.5f, -2.9f, 0.9f};
    // The local car's fast velocity shows that only the viewed car feeds the sound words.
    gCarState[0].world_vel = {100.0f, 0.0f, 0.0f};
    // Each component is scaled by 2.56 and truncated before squaring: 3² + 7² + 2² = 62.
    CaptureLocalControls();
    EXPECT_EQ(gViewedTach, 4321);
    EXPECT_EQ(gViewedSpeedSq, 9 + 49 + 4);
}

// ResetCar's control words: the local car's with no crash limit, any car's
// at the race start with 3900; the viewed car's camera back to its last view.
TEST_F(SimTickTest, ResetCarControlWordsAndCamera)
{
    struct Case
    {
        std::int16_t mode;
        std::int16_t slot;
        std::int16_t viewed;
        // -1: the words stay.
        std::int32_t crash_limit;
        std::uint8_t camera;
    };
    // Slot 0 in mode 1, or any slot in mode 0, resets the control words, with 0x7FFF and 3900 as
    // the crash limits. Modes 1 and 2 on slot 1 leave them. Only the viewed slot's camera returns
    // to gLastView 2.
    const Case cases[] = {{1, 0, 0, 0x7FFF, 2},
                          {0, 0, 0, 3900, 2},
                          {0, 1, 0, 3900, 4},
                          {1, 1, 1, -1, 2},
                          {2, 1, 0, -1, 4}};
    for (const Case& c : cases) {
        // A fresh race each case, so no earlier reset leaks into the next.
        Race(1);
        gViewedSlot = c.viewed;
        gWheelPosition.store(500);
        gGearControl = 3;
        gBrake4096 = 999;
        gControlMode = 7;
        gEngineControl = 7;
        gCrashLimitWord = 1;
        gCameraMode = 4;
        gLastView = 2;
        gCameraBase.position = {5.0f, 5.0f, 5.0f};
        ResetCar(c.mode, c.slot);
        // Reset words are wheel 0, gear 1, brake 0, mode 1 and engine 1.
        const bool reset = c.crash_limit >= 0;
        EXPECT_EQ(gWheelPosition.load(), reset ? 0 : 500) << c.mode << " " << c.slot;
        EXPECT_EQ(gGearControl, reset ? 1 : 3);
        EXPECT_EQ(gBrake4096, reset ? 0 : 999);
        EXPECT_EQ(gControlMode, reset ? 1 : 7);
        EXPECT_EQ(gEngineControl, reset ? 1 : 7);
        EXPECT_EQ(gCrashLimitWord, reset ? c.crash_limit : 1) << c.mode << " " << c.slot;
        EXPECT_EQ(gCameraMode, c.camera) << c.mode << " " << c.slot;
        // Only a mode 0 reset of the viewed slot moves the camera base, to height 2.2.
        const bool startCamera = c.mode == 0 && c.slot == c.viewed;
        EXPECT_FLOAT_EQ(gCameraBase.position.y, startCamera ? 2.2f : 5.0f);
        EXPECT_EQ(gRaceRunning, 1);
    }
}

// While the local car's special camera mode is on, a placement does not fly
// the local car: it is held at the pose saved when the mode came on. Drones
// fly as ever; with the mode off the local car flies too.
TEST_F(SimTickTest, ACameraSequenceHoldsTheLocalCarAtItsSavedPose)
{
    Race(1);
    CarState& local = gCarState[0];
    const Vec3 saved = local.position;
    SpecialCameraMode(kScriptedCameraOn);
    EXPECT_EQ(gScriptedCamera, 1);
    // The local car is moved away from the saved pose and given speed, so the hold is visible.
    local.position = saved + Vec3{30.0f, 4.0f, 0.0f};
    local.world_vel = {10.0f, 0.0f, 0.0f};
    // place_state 0 with a recovery start of now begins a placement flight toward respawn_pos. The
    // drone's target is 100 ft ahead, so its flight shows.
    for (const int slot : {0, 1}) {
        CarState& car = gCarState[slot];
        car.place_state = 0;
        car.recover_start_ms = GameClockLow();
        car.respawn_pos = slot == 0 ? saved : car.position + Vec3{100.0f, 0.0f, 0.0f};
    }
    // The reference time before the sequence, to show no state is sent while it holds.
    const std::int32_t sent = local.link_ticks;
    for (int i = 0; i < 4; ++i) {
        Tick();
    }
    EXPECT_EQ(local.position.x, saved.x);
    EXPECT_EQ(local.position.y, saved.y);
    EXPECT_EQ(local.world_vel.x, 0.0f);
    EXPECT_EQ(local.place_state, 0) << "its flight waits";
    EXPECT_EQ(local.link_ticks, sent) << "and nothing is sent";
    EXPECT_GT(gCarState[1].place_state, 0) << "the drone flies";

    SpecialCameraMode(kScriptedCameraOff);
    EXPECT_EQ(gScriptedCamera, 0);
    Tick();
    // One tick after the mode goes off, the local car's flight starts and a reference is stamped
    // with the current tick.
    EXPECT_EQ(local.place_state, 1);
    EXPECT_EQ(local.link_ticks, clock_.Ticks());
}

TEST_F(SimTickTest, ReferenceIsResentWhenOldOrOff)
{
    Race(0);
    CarState& car = gCarState[0];
    // place_state 0 always asks for a send and 3 never does; neither query touches the counters.
    car.place_state = 0;
    EXPECT_TRUE(CarNeedsStateSend(0));
    car.place_state = 3;
    EXPECT_FALSE(CarNeedsStateSend(0));
    EXPECT_EQ(CarStateSends(0), 0U);
    car.place_state = -1;
    car.position = {};
    car.render_pos = {};
    // place_state -1 is resent when the last reference is more than 200 ms old or render_pos
    // strays 0.25 or more from position. Each query returning true restarts the age.
    EXPECT_TRUE(CarNeedsStateSend(0));
    clock_.AdvanceMs(200);
    EXPECT_FALSE(CarNeedsStateSend(0));
    clock_.AdvanceMs(1);
    EXPECT_TRUE(CarNeedsStateSend(0));
    car.render_pos.x = 0.249f;
    EXPECT_FALSE(CarNeedsStateSend(0));
    car.render_pos.x = 0.25f;
    EXPECT_TRUE(CarNeedsStateSend(0));
    // Three sends and two skips from the five place_state -1 queries.
    EXPECT_EQ(CarStateSends(0), 3U);
    EXPECT_EQ(CarStateSkips(0), 2U);
    ResetSendCounters();
    EXPECT_EQ(CarStateSends(0), 0U);
}

TEST_F(SimTickTest, LinkReferenceOfACar)
{
    Race(0);
    CarState& car = gCarState[0];
    car.world_vel = {10.0f, 20.0f, 30.0f};
    // The link velocity is world velocity times step_scale (20 × 2 = 40), and the time scale is
    // copied.
    car.step_scale = 2.0f;
    // A suspension rate of -25 is sent as -10.
    car.susp_rate[1] = -25.0f;
    // Engine torque is truncated: 123.9 becomes 123.
    car.engine_torque = 123.9f;
    car.car_model = 11;
    car.engine_kind = 2;
    car.recovering = 1;
    const std::int16_t classes[4] = {1, 2, 3, 4};
    std::copy(classes, classes + 4, car.surface_class);
    PackCarState(0, 777);
    EXPECT_EQ(car.link_ticks, 777);
    EXPECT_EQ(car.link_time_scale, 2.0f);
    EXPECT_EQ(car.link_vel.y, 40.0f);
    EXPECT_EQ(car.link_engine, 123);
    EXPECT_EQ(car.link_susp_rate[1], -10.0f);
    // Model in bits 0–3, engine from bit 4, bit 8 (read as solid by ApplyRemoteCarStates),
    // recovering at bit 9, then three-bit surface classes from wheel 3 at bit 10 up to wheel 0 at
    // bit 19.
    EXPECT_EQ(car.link_bits,
              11 | (2 << 4) | (1 << 8) | (1 << 9) | (4 << 10) | (3 << 13) | (2 << 16) | (1 << 19));
    EXPECT_FLOAT_EQ(car.link_quat.w, 4.0f) << "the identity, unnormalised";

    // With place_state 0 the reference holds simulation z 200, which publishes as render y -200,
    // as for a parked car, with all motion zeroed.
    car.place_state = 0;
    PackCarState(0, 778);
    EXPECT_EQ(car.link_pos.z, 200.0f);
    EXPECT_EQ(car.link_vel.x, 0.0f);
    EXPECT_EQ(car.link_ang_vel.z, 0.0f);
    EXPECT_EQ(car.link_susp_rate[0], 0.0f);
}

TEST_F(SimTickTest, RaceCarListsAndSetUp)
{
    LoadRoad(TrackBuilder().FlatSquare());
    gLocalSlot = 0;
    gViewedSlot = 0;
    gTrackIndex = 2;
    const auto slot = [](std::uint8_t flags, std::uint8_t node, std::uint8_t droneNumber,
                         std::uint8_t carChoice) {
        RaceSlot s{};
        s.flags = flags;
        s.node = node;
        s.drone_number = droneNumber;
        s.car_choice = carChoice;
        return s;
    };
    // Slots 0 and 3 are joined humans; 1, 2 and 5 are 0x3B drones; 4, 6 and 7 have flags 0 and are
    // absent. Local slot 0 sits on node 0|8, so the node-0 drones 1 and 2 run here, while slot 5
    // on node 3 does not.
    RaceSlot slots[kCarSlots] = {slot(kSlotJoined, 8, 4, 0), slot(0x3B, 0, 0, 3),
                                 slot(0x3B, 0, 1, 7),        slot(kSlotJoined, 3 | 8, 5, 0),
                                 slot(0, 4 | 8, 0, 0),       slot(0x3B, 3, 2, 9),
                                 slot(0, 6 | 8, 0, 0),       slot(0, 7 | 8, 0, 0)};
    slots[0].difficulty = 6;
    slots[0].laps = 9;
    slots[3].difficulty = 2;
    slots[3].laps = 5;
    slots[3].option = 1;
    std::copy(std::begin(slots), std::end(slots), gRaceSlot);
    AssignRaceCars();
    // Only slots with flags count, and active_car lists them compacted: 0, 1, 2, 3, 5.
    EXPECT_EQ(gCarCount, 5);
    const std::int16_t live[5] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gCarState[i].active_car, live[i]) << i;
    }
    EXPECT_EQ(std::vector<std::int16_t>(gHumanCars, gHumanCars + gHumanCount),
              (std::vector<std::int16_t>{0, 3}));
    EXPECT_EQ(std::vector<std::int16_t>(gComputerCars, gComputerCars + gComputerCount),
              (std::vector<std::int16_t>{1, 2, 5}));
    EXPECT_EQ(std::vector<std::int16_t>(gLocalDrones, gLocalDrones + gLocalDroneCount),
              (std::vector<std::int16_t>{1, 2}));
    // Track 2's difficulty, laps and option come from slot 3's values, not the local slot's 6 and
    // 9.
    EXPECT_EQ(gTrackDifficulty[2], 2);
    EXPECT_EQ(gTrackLaps[2], 5);
    EXPECT_EQ(gRaceOption, 1);

    gChosenCar = 6;
    // The local car takes gChosenCar; drone slot 2 takes its car choice 7.
    InitRaceCars();
    EXPECT_EQ(gCarState[0].car_model, 6);
    EXPECT_EQ(gCarState[0].level, 2);
    EXPECT_EQ(gCarState[0].engine_kind, 0);
    EXPECT_EQ(gCarState[2].car_model, 7);
    EXPECT_EQ(gCarState[2].engine_kind, 2);
    EXPECT_EQ(gCarState[2].level, 1);
    EXPECT_EQ(gCarView[3].place, 5);
    EXPECT_EQ(gCarState[5].car_model, 0) << "another cabinet's car arrives by link";
    // Another cabinet's car still gets its wheel and box geometry before its model arrives.
    EXPECT_NEAR(gCarState[5].wheel_offset[0].x, 3.925f, 1e-6f);
    EXPECT_EQ(gCarState[5].hit_box[0].x, 5.75f);
    EXPECT_EQ(gCarState[4].live, 0);
    EXPECT_EQ(gCarView[4].body_object, -1);
    EXPECT_EQ(gDroneScheduleRow, 2);

    // The stop threshold lies between 4.0 and 4.5, and only human cars are checked.
    gCarState[0].speed = 4.5f;
    EXPECT_FALSE(RacersStopped());
    gCarState[0].speed = 4.0f;
    gCarState[1].speed = 50.0f;
    EXPECT_TRUE(RacersStopped()) << "drones do not count";
}

TEST_F(SimTickTest, AttractRaceKeepsTheSlotCarBeforeAnyChoice)
{
    gLocalSlot = 0;
    gViewedSlot = 4;
    gDemoRace = 1;
    gRaceSoundsEnabled = 0;
    SelectTrackAndSlots(1);
    for (int k = 0; k < kCarSlots; ++k) {
        gRaceSlot[k].car_choice = static_cast<std::uint8_t>(k + 2);
    }
    // With no chosen car, each car keeps its slot's choice, k + 2.
    gChosenCar = -1;
    AssignRaceCars();
    InitRaceCars();
    const CarState& viewed = gCarState[gViewedSlot];
    EXPECT_EQ(viewed.car_model, gViewedSlot + 2);
    // Local slot 0 is left empty in this attract race, so all seven other slots are drones run
    // here.
    EXPECT_EQ(gLocalDroneCount, 7);
    EXPECT_EQ(gCarState[0].live, 0);
}

TEST_F(SimTickTest, OutsideARaceReceivedStatesAreDropped)
{
    // In track select, a fresh received state is dropped by SimTick even though gRaceRunning is
    // set.
    SetGameMode(kModeTrackSelect);
    gRaceRunning = 1;
    gRemoteCarState[4].fresh = 1;
    clock_.AdvanceMs(5);
    SimTick();
    EXPECT_EQ(gRemoteCarState[4].fresh, 0);
}

} // namespace
} // namespace cvn
