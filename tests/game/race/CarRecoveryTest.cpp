// Crashes and the way back: the viewed car's shortening crash delay, the abort
// button's first five seconds, the stuck-car patience and its exceptions, a
// rolled car's flight ahead along a hand-filled route at the race's pace, the
// final lap's cap, the route distance in a numbered zone, the attract race's
// rolling start, the wrong-way angle, and the ghost's blink until it is solid
// again.

#include "RaceTestSupport.h"

#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/CarRecovery.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceSetup.h"
#include "game/race/SimTick.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/progress/RespawnSection.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "input/CabinetInputs.h"
#include "support/SoundWordRecorder.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace cvn {
namespace {

using fixtures::OvalOptions;
using fixtures::TrackBuilder;

using test::kUpsideDown;
constexpr float kLeaderSpeed = 100.0f;
constexpr double kStraightY = -500.0;
constexpr int kRouteEntries = 20;
// The route's whole-foot distances and the leader points against the
// section centres (ft).
constexpr float kSectionSlack = 1.0f;

class CarRecoveryTest : public test::RaceTest
{
protected:
    // A race of the local car and one drone on a flat square.
    void FlatRace()
    {
        LoadRoad(TrackBuilder().FlatSquare());
        test::StartRace(1);
        RestartTimer();
    }

    // An oval whose first straight runs along +x at y = -500 with sections
    // about every 100 ft, its leader path at 100 ft/s; the route follows the
    // straight's sections with checkpoint 0 at entry 2 and checkpoint 1 at
    // entry 18.
    void StraightRace()
    {
        OvalOptions oval;
        oval.loop.max_speed = kLeaderSpeed;
        oval.loop.lateral_accel = 1000.0;
        oval.loop.smooth = false;
        LoadRoad(TrackBuilder().Oval(oval));
        test::StartRace(0);
        InitRaceOrderPath();
        gRaceRoute.length = kRouteEntries;
        x0_ = gRoadSections[0].centre.x;
        for (int k = 0; k < kRouteEntries; ++k) {
            const RoadSection& s = gRoadSections[static_cast<std::size_t>(k)];
            ASSERT_NEAR(s.centre.y, static_cast<float>(kStraightY), 0.5f) << k;
            ASSERT_NEAR(LeaderPointPosition(k).x, s.centre.x, kSectionSlack) << k;
            gRaceRoute.section[k] = static_cast<std::int16_t>(k);
            gRaceRoute.distance[k] = static_cast<std::uint16_t>(std::lround(s.centre.x - x0_));
            gRaceRoute.leader_point[k] = static_cast<std::int16_t>(k);
        }
        gRaceRoute.checkpoint_entry[0] = 2;
        gRaceRoute.checkpoint_entry[1] = 18;
        ASSERT_FLOAT_EQ(LeaderPointSpeed(5), kLeaderSpeed);
        RestartTimer();
    }

    // The local car put down at x along the straight, at height z.
    CarState& PutDown(float x, float z, const float orient[9])
    {
        CarState& car = gCarState[0];
        car.place_base = {x, static_cast<float>(kStraightY), z};
        std::copy(orient, orient + 9, car.place_orient);
        car.place_offset = {};
        CarSettle(car);
        return car;
    }

    // One frame of the race: three 5 ms ticks, then the race frame.
    void Frame()
    {
        for (int i = 0; i < 3; ++i) {
            clock_.AdvanceMicros(5000);
            SimTick();
        }
        UpdateRaceCars();
        RefreshCarVisuals();
    }

    test::RaceClock clock_;
    // Where the route starts along the straight.
    float x0_ = 0.0f;
};

TEST_F(CarRecoveryTest, TheViewedCarsCrashDelayShortensWithEachCrash)
{
    FlatRace();
    const std::int16_t delays[] = {3000, 2500, 2000, 1500, 1000, 1000};
    for (const std::int16_t delay : delays) {
        CarView& view = gCarView[0];
        view.crashed = 1;
        UpdateCrashTimer(0);
        EXPECT_EQ(gCrashDelayMs, delay);
        clock_.AdvanceMs(delay);
        UpdateCrashTimer(0);
        EXPECT_EQ(view.out_of_race, 0) << delay;
        clock_.AdvanceMs(1);
        UpdateCrashTimer(0);
        EXPECT_EQ(view.out_of_race, 1) << delay;
        view = CarView{};
        UpdateCrashTimer(0);
    }
    // A drone's crash waits what the delay holds and leaves it alone.
    gCarView[1].crashed = 1;
    UpdateCrashTimer(1);
    EXPECT_EQ(gCrashDelayMs, 1000);
}

TEST_F(CarRecoveryTest, TheViewedCarsCrashPlaysTheCrashCueAndVoice)
{
    FlatRace();
    test::SoundWordRecorder sound;
    gSoundEnabled = 1;
    gCarView[0].crashed = 1;
    UpdateCrashTimer(0);
    // After the placement's road reverb words: the cue (no arguments) and the voice.
    const std::vector<test::SoundWordRecorder::Command> commands = sound.Take();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector(commands.end() - 2, commands.end()),
              (std::vector<test::SoundWordRecorder::Command>{{0x8040}, {0x8082, 0, 255}}));
}

TEST_F(CarRecoveryTest, TheAbortButtonWaitsForTheFirstFiveSeconds)
{
    FlatRace();
    CarState& car = gCarState[0];
    car.state_bits = 0xFFC00000U | 0x18U;
    clock_.AdvanceMs(4999);
    RespawnCar(0);
    EXPECT_EQ(gCarView[0].out_of_race, 0);
    clock_.AdvanceMs(1);
    RespawnCar(0);
    EXPECT_EQ(gCarView[0].out_of_race, 1);
    EXPECT_EQ(car.state_bits, 0x18U) << "damage levels cleared";
    EXPECT_EQ(car.placed_time_ms, GameClockLow());
}

// The player's held reverse gear control buys one more step of patience;
// solo practice sends nobody back by the timer, only a drone's own stuck flag.
TEST_F(CarRecoveryTest, StuckCarsBySlopePatience)
{
    test::HeldControls controls;
    constexpr std::int32_t kNever = -1;
    struct Case
    {
        std::uint16_t roadWord;
        bool reverse;
        bool solo;
        std::uint8_t droneStuck;
        std::int32_t sentBackAfterMs;
    };
    const Case cases[] = {{0x000, false, false, 0, 3010},  {0x100, false, false, 0, 6010},
                          {0x200, false, false, 0, 9010},  {0x300, false, false, 0, kNever},
                          {0x000, true, false, 0, 6010},   {0x100, true, false, 0, 9010},
                          {0x200, true, false, 0, kNever}, {0x000, false, true, 0, kNever},
                          {0x000, false, true, 1, 0}};
    for (const Case& c : cases) {
        test::ResetRaceModules();
        FlatRace();
        SetControlSource(&controls);
        clock_.AdvanceMs(5000);
        gSoloRace = c.solo ? 1 : 0;
        gDroneOption = 0;
        controls.held = c.reverse ? kControlGearReverse : 0;
        const std::int32_t start = GameClockLow();
        CarState& drone = gCarState[1];
        drone.speed = 0.0f;
        drone.drone_speed_factor = 1.0f;
        drone.drone_stuck = c.droneStuck;
        gCarState[0].speed = 50.0f;
        gCarView[1].road_word = c.roadWord;
        std::int32_t sentBack = kNever;
        for (int ms = 0; ms <= 20000 && sentBack == kNever; ms += 10) {
            CheckStuckCars();
            if (gCarView[1].out_of_race != 0) {
                sentBack = GameClockLow() - start;
            }
            clock_.AdvanceMs(10);
        }
        EXPECT_EQ(sentBack, c.sentBackAfterMs)
            << c.roadWord << " reverse " << c.reverse << " solo " << c.solo;
    }
    SetControlSource(nullptr);
}

TEST_F(CarRecoveryTest, ARolledCarFliesAheadAtTheRacePaceAndBlinksBackToSolid)
{
    StraightRace();
    const float startX = -700.0f;
    CarState& car = PutDown(startX, -2.1f, kUpsideDown);
    clock_.AdvanceMs(6000);

    // Crashed and taken out where it lies; 3000 ms later it leaves the race.
    while (car.place_state < 0) {
        Frame();
        ASSERT_LT(GameClockLow() - gTimerStart, 20000);
    }
    EXPECT_EQ(gCrashDelayMs, 3000);
    const std::int32_t away = car.recover_start_ms - car.placed_time_ms;
    EXPECT_GE(away, 3000);
    EXPECT_LE(away, 3020);
    const float c = RecoveryRouteDistance(car);
    EXPECT_NEAR(c, startX - x0_, kSectionSlack);
    const float f = c + 1.1f * kLeaderSpeed * static_cast<float>(away + 1500) * 0.001f;
    EXPECT_NEAR(car.respawn_pos.x, x0_ + f, kSectionSlack);
    const RoadSection& lane = gRoadSections[5];
    const float lateral =
        std::trunc(static_cast<float>(lane.lane_width) * 0.013333f * StartGrid[8].lateral) * 0.025f;
    EXPECT_NEAR(car.respawn_pos.y, static_cast<float>(kStraightY) + lateral, 0.1f);
    EXPECT_EQ(car.solid, 0);
    EXPECT_EQ(car.recovering, 1);

    // 1.5 s of flight, then it is put down upright and rolling at 40 ft/s.
    const std::int32_t flightStart = car.recover_start_ms;
    while (car.place_state >= 0) {
        Frame();
        ASSERT_LT(GameClockLow() - flightStart, 1600);
    }
    EXPECT_GT(GameClockLow() - flightStart, 1500);
    EXPECT_EQ(car.place_state, -1);
    EXPECT_GT(Orient(car)[8], 0.99f);
    EXPECT_EQ(car.crashed, 0);
    EXPECT_NEAR(car.position.x, car.respawn_pos.x, 0.5f);
    EXPECT_NEAR(car.vel.x, 0.4f * kLeaderSpeed, 0.5f);

    // A ghost, blinking, until 5001 ms after it landed.
    const std::int32_t landed = GameClockLow();
    bool faded = false;
    bool shown = false;
    while (GameClockLow() - landed < 4980) {
        Frame();
        ASSERT_EQ(car.solid, 0) << GameClockLow() - landed;
        faded = faded || (car.state_bits & 0x8U) != 0;
        shown = shown || (car.state_bits & 0x8U) == 0;
    }
    EXPECT_TRUE(faded);
    EXPECT_TRUE(shown);
    while (car.solid == 0) {
        Frame();
        ASSERT_LT(GameClockLow() - landed, 5100);
    }
    EXPECT_GE(GameClockLow() - gCarView[0].ghost_since_ms, 0);
    EXPECT_TRUE(CarIsActive(0));
}

TEST_F(CarRecoveryTest, AGhostIsCarriedAheadAtEightTenthsOfThePace)
{
    StraightRace();
    for (const bool solid : {true, false}) {
        CarState& car = PutDown(-700.0f, -0.56f, kIdentityMatrix);
        car.place_state = -1;
        gCarView[0].solid = solid ? 1 : 0;
        PlaceCarOnRoad(2, car);
        clock_.AdvanceMs(1000);
        RecoverCar(car);
        const float c = RecoveryRouteDistance(car);
        const float pace = solid ? 1.1f : 0.8f;
        EXPECT_NEAR(car.respawn_pos.x, x0_ + c + pace * kLeaderSpeed * 2.5f, kSectionSlack)
            << solid;
        EXPECT_EQ(car.respawn_speed, 100);
    }
}

TEST_F(CarRecoveryTest, ALandingPastTheRouteStaysAtItsEnd)
{
    StraightRace();
    CarState& car = PutDown(-700.0f, -0.56f, kIdentityMatrix);
    PlaceCarOnRoad(2, car);
    // Twenty seconds away at the race pace carries it far past the last entry.
    clock_.AdvanceMs(20000);
    RecoverCar(car);
    const float routeEnd = x0_ + static_cast<float>(gRaceRoute.distance[kRouteEntries - 2]);
    EXPECT_GT(car.respawn_pos.x, routeEnd);
    EXPECT_NEAR(car.respawn_pos.y, static_cast<float>(kStraightY), 30.0f);
}

// On the last lap, in the interval before the finish, the flight lands at
// most half way from where the car left to the finish entry; elsewhere it is
// carried the whole pace and over the checkpoint.
TEST_F(CarRecoveryTest, TheLastLapsFlightNeverCrossesTheFinish)
{
    struct Case
    {
        std::int16_t prefinish;
        std::int16_t lap;
        bool capped;
    };
    // Checkpoint 0 is the car's; three laps.
    const Case cases[] = {{0, 2, true}, {0, 1, false}, {1, 2, false}};
    for (const Case& c : cases) {
        test::ResetRaceModules();
        StraightRace();
        TrackTiming& timing = gTrackTiming[gTrackIndex];
        timing.prefinish_checkpoint = c.prefinish;
        timing.laps = 3;
        const float finish = static_cast<float>(gRaceRoute.distance[18]);
        CarState& car = PutDown(x0_ + finish - 100.0f, -0.56f, kIdentityMatrix);
        car.checkpoint = 0;
        car.next_checkpoint = 1;
        gCarView[0].lap = c.lap;
        // Taken out and recovered at once: the pace carries it 165 ft.
        PlaceCarOnRoad(2, car);
        const float c0 = RecoveryRouteDistance(car);
        RecoverCar(car);
        if (c.capped) {
            EXPECT_NEAR(car.respawn_pos.x, x0_ + c0 + (finish - c0) * 0.5f, kSectionSlack)
                << c.prefinish << " " << c.lap;
            EXPECT_EQ(car.checkpoint, 0);
        } else {
            EXPECT_NEAR(car.respawn_pos.x, x0_ + c0 + 1.1f * kLeaderSpeed * 1.5f, kSectionSlack)
                << c.prefinish << " " << c.lap;
            EXPECT_EQ(car.checkpoint, 1) << "carried over the checkpoint";
        }
    }
}

// Inside a numbered zone the route distance counts from the zone's leader
// point, plus how far the car went since it entered the zone; a zone number
// that differs from the one entered counts from where the car is.
TEST_F(CarRecoveryTest, RouteDistanceInsideANumberedZone)
{
    StraightRace();
    CarState& car = PutDown(x0_ + 700.0f, -0.56f, kIdentityMatrix);
    car.checkpoint = 0;
    PlaceCarOnRoad(2, car);
    CarView& view = gCarView[0];
    view.position = {3.0f, 0.0f, 4.0f};
    const float onRoute = RecoveryRouteDistance(car);
    const float zoneBase = 3 * 100.0f + static_cast<float>(gLeaderDistance[7]) +
                           static_cast<float>(gRaceRoute.distance[2]) -
                           static_cast<float>(gLeaderDistance[2]);
    struct Case
    {
        std::uint16_t roadWord;
        std::int16_t zoneIndex;
        float expected;
    };
    const Case cases[] = {{0x8003, 3, zoneBase + 50.0f},
                          {0x8003, 2, zoneBase},
                          {0x0003, 3, onRoute},
                          {0x8003, -1, onRoute}};
    for (const Case& c : cases) {
        view.road_word = c.roadWord;
        view.zone_index = c.zoneIndex;
        view.zone_point = 7;
        view.zone_start = view.position + Vec3{30.0f, 0.0f, 40.0f};
        EXPECT_NEAR(RecoveryRouteDistance(car), c.expected, 1e-3f)
            << std::hex << c.roadWord << std::dec << " " << c.zoneIndex;
    }
}

// The attract race puts a car down at once on its start section, turned as
// the race runs, and rolling at 0.4 of the leader path's speed.
TEST_F(CarRecoveryTest, TheAttractRaceStartsRollingOnItsStartSection)
{
    for (const std::int16_t direction : {1, -1}) {
        test::ResetRaceModules();
        StraightRace();
        gDemoRace = 1;
        gDemoStartRoute = 6;
        gDemoStartCheckpoint = 0;
        gCheckpointSet[gTrackIndex].direction = direction;
        CarState& car = gCarState[0];
        ResetCar(0, 0);
        const RoadSection& at = gRoadSections[6];
        EXPECT_EQ(car.road_pos.x, at.centre.x) << direction;
        EXPECT_EQ(car.road_pos.y, at.centre.y);
        float expected[9];
        if (direction == 1) {
            std::copy(std::begin(gRoadSections[5].frame), std::end(gRoadSections[5].frame),
                      expected);
        } else {
            std::copy(std::begin(at.frame), std::end(at.frame), expected);
            for (int row = 0; row < 3; ++row) {
                expected[row * 3] = -expected[row * 3];
                expected[row * 3 + 1] = -expected[row * 3 + 1];
            }
        }
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(car.respawn_orient[i], expected[i]) << direction << " " << i;
        }
        EXPECT_EQ(car.checkpoint, 0);
        EXPECT_EQ(car.place_state, -1);
        EXPECT_EQ(car.respawn_speed, 100);
        EXPECT_FLOAT_EQ(car.vel.x, 40.0f);
        for (int i = 0; i < kWheelCount; ++i) {
            EXPECT_FLOAT_EQ(car.wheel_vel[i].x, 40.0f);
            EXPECT_FLOAT_EQ(car.wheels[i].spin, 40.0f / car.wheels[i].radius);
        }
        EXPECT_EQ(car.simulated, 1);
    }
}

// The wrong-way angle: after 500 ms without progress, the bearing of the
// leader path five points ahead in the viewed car's frame.
TEST_F(CarRecoveryTest, WrongWayAngleAfterHalfASecondWithoutProgress)
{
    StraightRace();
    CarState& car = gCarState[0];
    CarView& view = gCarView[0];
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    // Render rows across, up, forward: forward along +z (the path), -z, +x.
    const float ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float behind[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    const float across[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    struct Case
    {
        const float* orient;
        std::uint16_t roadWord;
        float angle;
        bool watched;
    };
    const Case cases[] = {{ahead, 0, 0.0f, true},
                          {behind, 0, std::numbers::pi_v<float>, true},
                          {across, 0, quarter, true},
                          {behind, 0x4000, 0.0f, false}};
    for (const Case& c : cases) {
        clock_.AdvanceMs(6000);
        const Vec3 on = LeaderPointPosition(5);
        view.position = {on.y, -on.z, on.x};
        std::copy(c.orient, c.orient + 9, view.orient);
        view.follower.point = 5;
        view.road_word = c.roadWord;
        view.progress = 1.0f;
        view.last_progress = 1.0f;
        view.wrong_way_since_ms = 0;
        car.speed = 50.0f;
        gWrongWayAngle = 0.0f;
        CheckStuckCars();
        EXPECT_EQ(view.wrong_way_since_ms != 0, c.watched);
        clock_.AdvanceMs(500);
        CheckStuckCars();
        EXPECT_EQ(gWrongWayAngle, 0.0f) << "not before 500 ms";
        clock_.AdvanceMs(1);
        CheckStuckCars();
        EXPECT_NEAR(std::fabs(gWrongWayAngle), std::fabs(c.angle), 0.02f);
        if (std::fabs(c.angle) < std::numbers::pi_v<float> - 0.1f) {
            EXPECT_NEAR(gWrongWayAngle, c.angle, 0.02f);
        }
        // Progress again: the watch ends.
        view.progress = 1.5f;
        CheckStuckCars();
        EXPECT_EQ(view.wrong_way_since_ms, 0);
        EXPECT_EQ(view.last_progress, 1.5f);
    }
    // Solo practice watches nothing.
    gSoloRace = 1;
    gDroneOption = 0;
    view.progress = 1.0f;
    view.road_word = 0;
    CheckStuckCars();
    EXPECT_EQ(view.wrong_way_since_ms, 0);
}

// A ghost shows opaque for one frame after every 34 faded frames in its first
// second, then 9, 6 and 3, then every other frame, until it is solid again
// 5001 ms after it became a ghost.
TEST_F(CarRecoveryTest, AGhostBlinksFasterEachSecond)
{
    FlatRace();
    CarState& car = gCarState[0];
    CarView& view = gCarView[0];
    car.solid = 0;
    PublishSimState();
    ASSERT_EQ(view.solid, 0);
    const std::int32_t since = view.ghost_since_ms;
    struct Run
    {
        std::int32_t second;
        int length;
    };
    std::vector<Run> faded;
    bool wasFaded = false;
    while (car.solid == 0) {
        clock_.AdvanceMs(1);
        const std::int32_t age = GameClockLow() - since;
        ASSERT_LE(age, 5001);
        RefreshCarVisuals();
        const bool isFaded = (car.state_bits & 0x8U) != 0;
        if (isFaded && !wasFaded) {
            faded.push_back({age / 1000, 0});
        }
        if (isFaded) {
            ++faded.back().length;
        } else if (car.solid == 0) {
            EXPECT_TRUE(wasFaded) << "one opaque frame at " << age;
        }
        wasFaded = isFaded;
    }
    EXPECT_EQ(GameClockLow() - since, 5001);
    const int lengths[5] = {34, 9, 6, 3, 1};
    for (std::size_t i = 0; i + 1 < faded.size(); ++i) {
        const Run& run = faded[i];
        if (faded[i + 1].second == run.second) {
            EXPECT_EQ(run.length, lengths[run.second]) << "second " << run.second;
        }
    }
    EXPECT_EQ(car.state_bits & 0x8U, 0U);
    EXPECT_EQ(view.solid, 1);
}

} // namespace
} // namespace cvn
