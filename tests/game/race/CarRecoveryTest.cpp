// Crashes and the way back: the viewed car's shortening crash delay, the abort
// button's first five seconds, the stuck-car patience, a rolled car's flight
// ahead along a hand-filled route at the race's pace, and the ghost's blink
// until it is solid again.

#include "RaceTestSupport.h"

#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/CarPhysics.h"
#include "game/race/CarRecovery.h"
#include "game/race/Checkpoints.h"
#include "game/race/CrashWatch.h"
#include "game/race/DroneDriving.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceOrder.h"
#include "game/race/RaceState.h"
#include "game/race/RoadData.h"
#include "game/race/SimTick.h"
#include "support/SoundWordRecorder.h"

#include <cmath>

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

TEST_F(CarRecoveryTest, StuckCarsBySlopePatience)
{
    struct Case
    {
        std::uint16_t roadWord;
        std::int32_t sentBackAfterMs; // 0: never
    };
    const Case cases[] = {{0x000, 3000}, {0x100, 6000}, {0x200, 9000}, {0x300, 0}};
    for (const Case& c : cases) {
        test::ResetRaceModules();
        FlatRace();
        clock_.AdvanceMs(5000);
        const std::int32_t start = GameClockLow();
        CarState& drone = gCarState[1];
        drone.speed = 0.0f;
        drone.drone_speed_factor = 1.0f;
        gCarView[1].road_word = c.roadWord;
        std::int32_t sentBack = 0;
        for (int ms = 0; ms <= 20000 && sentBack == 0; ms += 10) {
            CheckStuckCars();
            if (gCarView[1].out_of_race != 0) {
                sentBack = GameClockLow() - start;
            }
            clock_.AdvanceMs(10);
        }
        if (c.sentBackAfterMs == 0) {
            EXPECT_EQ(sentBack, 0) << c.roadWord;
        } else {
            EXPECT_EQ(sentBack, c.sentBackAfterMs + 10) << c.roadWord;
        }
    }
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

} // namespace
} // namespace cvn
