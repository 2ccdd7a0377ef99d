/*
 * Tests race placing, catch-up time scaling and drone pacing on the global car tables, plus
 * leader-path distances and zone progress on a loaded oval. Each test starts from the module reset
 * done by RaceTest, with the smoothed frame time fixed at 30 fps so the frame-step scaling is
 * predictable. Races are built by appending cars with AddCar, whose call order is the active-list
 * order. Pacing tests move the timer 6 s past its restart and call Settle so the ramped factors
 * reach their final values. RaceOrderPathTest also loads an oval and builds the leader path before
 * each of its tests.
 */
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/Checkpoints.h"
#include "game/race/DroneDriving.h"
#include "game/race/DronePathFile.h"
#include "game/race/RaceOrder.h"
#include "game/race/RaceState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

// Driver codes given to AddCar; only kComputer marks the car's drone as present.
constexpr std::int16_t kComputer = 1;
constexpr std::int16_t kHuman = 2;

class RaceOrderTest : public test::RaceTest
{
protected:
    // At 33.333 ms ScaledFrameSteps gives 10; the destructor sets it back to 0.
    RaceOrderTest() { gSmoothedFrameMs = 33.333; }
    ~RaceOrderTest() override { gSmoothedFrameMs = 0.0; }

    // Appends a live car to the active list with its place and progress.
    CarState& AddCar(std::int16_t slot, std::int16_t driver, float progress)
    {
        CarState& car = gCarState[slot];
        car.slot = slot;
        car.live = 1;
        car.driver = driver;
        car.drone_here = static_cast<std::int16_t>(driver == kComputer ? 1 : 0);
        car.place_state = -1;
        car.drone_time_factor = 1.0f;
        car.drone_speed_factor = 1.0f;
        car.time_scale = 1.0f;
        gCarView[slot].progress = progress;
        gCarView[slot].position = {0, 0, progress};
        // The active list is gCarState[0..gCarCount).active_car, so cars enter it in call order;
        // gCarCount must start at 0, as the fixture's reset leaves it.
        gCarState[gCarCount].active_car = slot;
        ++gCarCount;
        return car;
    }

    // Runs the pacing long enough for the 0.01 ramps to settle.
    void Settle()
    {
        SortPlaces();
        // 200 passes at 0.01 per pass cover a change of up to 2.0 in any ramped factor.
        for (int n = 0; n < 200; ++n) {
            AssignDroneTargets();
        }
    }

    void PastTheStart()
    {
        RestartTimer();
        // 6000 ms after the restart; StartPacingByRank restarts the timer without advancing it, to
        // get the start-of-race factors.
        clock_.AdvanceMs(6000);
    }

    test::RaceClock clock_;
};

TEST_F(RaceOrderTest, MapRangeClamped)
{
    struct Case
    {
        float a, b, ya, yb, x, expected;
    };
    // Fields are a, b, ya, yb, x, expected. x = 5 on 0..10 maps halfway to 1.5, and x outside the
    // range clamps to an end. On the reversed 10..0, x = 2.5 gives 1 + (2.5 - 10) / (0 - 10) =
    // 1.75. Equal ends, and ends 0.0005 apart, give the midpoint of ya and yb.
    const Case cases[] = {
        {0, 10, 1, 2, 5, 1.5f},     {0, 10, 1, 2, -5, 1},    {0, 10, 1, 2, 15, 2},
        {10, 0, 1, 2, 2.5f, 1.75f}, {10, 0, 1, 2, 20, 1},    {10, 0, 1, 2, -1, 2},
        {-300, -60, 3, 1, -400, 3}, {5, 5, 1, 2, 100, 1.5f}, {5, 5.0005f, 1, 3, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MapRangeClamped(c.a, c.b, c.ya, c.yb, c.x), c.expected)
            << c.a << " " << c.b << " " << c.x;
    }
}

TEST_F(RaceOrderTest, ScaledFrameSteps)
{
    gSmoothedFrameMs = 33.333;
    // 30 fps gives 10 steps, 60 fps gives 5, and a zero frame time is treated as 30 fps.
    EXPECT_EQ(ScaledFrameSteps(), 10);
    gSmoothedFrameMs = 1000.0 / 60.0;
    EXPECT_EQ(ScaledFrameSteps(), 5);
    gSmoothedFrameMs = 0.0; // before the first frame
    EXPECT_EQ(ScaledFrameSteps(), 10);
}

TEST_F(RaceOrderTest, PlaceTiesGoToActiveListOrder)
{
    AddCar(3, kComputer, 100);
    AddCar(1, kComputer, 100);
    AddCar(0, kHuman, 50);
    AddCar(2, kComputer, 200);
    gCarView[4].finished = 0;
    SortPlaces();
    // Car 2 leads at 200. Cars 3 and 1 tie at 100, and car 3 was added first, so it takes place 1.
    // The human at 50 is last.
    EXPECT_EQ(gCarView[2].place, 0);
    EXPECT_EQ(gCarView[3].place, 1);
    EXPECT_EQ(gCarView[1].place, 2);
    EXPECT_EQ(gCarView[0].place, 3);

    // A finished car keeps its place; the rest are placed behind it.
    gCarView[0].finished = 1;
    gCarView[0].place = 0;
    SortPlaces();
    EXPECT_EQ(gCarView[0].place, 0);
    EXPECT_EQ(gCarView[2].place, 1);
    const CarsByPlace order = ListCarsByPlace();
    ASSERT_EQ(order.all_count, 4);
    EXPECT_EQ(order.all[0], 0);
    EXPECT_EQ(order.human_count, 1);
    EXPECT_EQ(order.other_count, 3);
    EXPECT_EQ(order.others[0], 2);
}

TEST_F(RaceOrderTest, CatchUpForTrailingHumans)
{
    // Trailing humans are scaled by their gap to the leading human: 500 ft behind is past m, so 1
    // + 0.3; 200 ft behind gives 1 + 0.3 × 200 / 400 = 1.15. The 600 calls let the ramp arrive.
    gTrackIndex = 0; // l = 0.3, m = 400
    AddCar(0, kHuman, 1000);
    ApplyCatchUp();
    EXPECT_FLOAT_EQ(gCarState[0].time_scale, 1.0f); // one human: nothing

    AddCar(1, kHuman, 500);
    AddCar(2, kHuman, 800);
    for (int n = 0; n < 600; ++n) {
        ApplyCatchUp();
    }
    EXPECT_NEAR(gCarState[0].time_scale, 1.0f, 1e-5f);  // the leader
    EXPECT_NEAR(gCarState[1].time_scale, 1.3f, 1e-5f);  // beyond m: 1 + l
    EXPECT_NEAR(gCarState[2].time_scale, 1.15f, 1e-5f); // 200 of 400 ft

    gCatchUpEnabled = 0;
    gCarState[3].drone_here = 1;
    gCarState[3].time_scale = 1.2f;
    // With catch-up off, UpdateRaceOrder puts time scales back to 1, both for an active human and
    // for car 3, which has a drone flag but is not on the active list.
    UpdateRaceOrder();
    EXPECT_FLOAT_EQ(gCarState[0].time_scale, 1.0f);
    EXPECT_FLOAT_EQ(gCarState[3].time_scale, 1.0f);
}

TEST_F(RaceOrderTest, StartPacingByRank)
{
    AddCar(0, kHuman, 0);
    AddCar(1, kComputer, 30);
    AddCar(2, kComputer, 20);
    AddCar(3, kComputer, 10);
    RestartTimer();
    SortPlaces();
    AssignDroneTargets();
    // Ranks count drones only, by progress: car 1 at 30 is rank 0 and gets 1.02, car 3 at 10 is
    // rank 2 and gets 0.98.
    EXPECT_EQ(gCarView[1].drone_rank, 0);
    EXPECT_EQ(gCarView[3].drone_rank, 2);
    EXPECT_FLOAT_EQ(gCarState[1].drone_time_factor, 1.02f);
    EXPECT_FLOAT_EQ(gCarState[3].drone_time_factor, 0.98f);
}

TEST_F(RaceOrderTest, ClosePairsOfHumansGetNoShadowAt30Fps)
{
    PastTheStart();
    // Two humans 50 ft apart between two drones.
    AddCar(1, kComputer, 400);
    AddCar(0, kHuman, 350);
    AddCar(2, kHuman, 300);
    AddCar(3, kComputer, 250);
    SortPlaces();
    AssignDroneTargets();
    // At 30 fps (10 steps) each drone keeps itself as its target; at 60 fps (5 steps) the same
    // layout sends each drone to shadow its neighbouring human.
    EXPECT_EQ(gCarState[1].drone_target, 1);
    EXPECT_EQ(gCarState[3].drone_target, 3);

    gSmoothedFrameMs = 1000.0 / 60.0; // each pair adds only 5
    AssignDroneTargets();
    EXPECT_EQ(gCarState[1].drone_target, 0);
    EXPECT_EQ(gCarState[3].drone_target, 2);
}

TEST_F(RaceOrderTest, ShadowingDroneTargets)
{
    PastTheStart();
    gTrackIndex = 2;
    AddCar(0, kHuman, 1000);
    CarState& drone = AddCar(1, kComputer, 600); // 400 ft behind
    // Place 1 of 2, 400 ft behind, shadowing the human at place 0.
    Settle();
    ASSERT_EQ(drone.drone_target, 0);
    // place 1 of 2, escorting place 0: E = 1.1 - 0.05.
    const float e = 1.1f - 0.05f;
    EXPECT_NEAR(drone.drone_time_factor, 1.2f * e, 1e-4f);

    gCarView[1].progress = 900; // 100 ft behind: between E and A
    gCarView[1].position = {0, 0, 900};
    Settle();
    const float a = 1.0f - 0.02f;
    EXPECT_GT(drone.drone_time_factor, a);
    EXPECT_LT(drone.drone_time_factor, e);
    // At 100 ft the factor is interpolated 200/240 of the way from E towards A.
    EXPECT_NEAR(drone.drone_time_factor, e + (a - e) * (200.0f / 240.0f), 1e-4f);
}

TEST_F(RaceOrderTest, LeadingDroneSlowsWithAGap)
{
    PastTheStart();
    gTrackIndex = 2;
    CarState& leader = AddCar(1, kComputer, 1600);
    AddCar(2, kComputer, 1000);
    AddCar(0, kHuman, 950);
    Settle();
    // A leading drone 600 ft clear of the next car targets itself, gets speed factor 0.9 and keeps
    // time factor 1.0.
    EXPECT_EQ(leader.drone_target, 1);
    EXPECT_NEAR(leader.drone_speed_factor, 0.9f, 1e-4f); // D at place 0
    EXPECT_NEAR(leader.drone_time_factor, 1.0f, 1e-4f);  // A at place 0
}

TEST_F(RaceOrderTest, SingleCarRaceKeepsBaseValues)
{
    PastTheStart();
    CarState& drone = AddCar(1, kComputer, 100);
    Settle();
    EXPECT_FLOAT_EQ(drone.drone_time_factor, 1.0f);
    EXPECT_FLOAT_EQ(drone.drone_speed_factor, 1.0f);
}

TEST_F(RaceOrderTest, HomePathsTakeTheListInTurn)
{
    std::int16_t drones[] = {1, 2, 3};
    gEnabledPathCount = 3;
    gEnabledPaths[0] = 0;
    gEnabledPaths[1] = 2;
    gEnabledPaths[2] = 5;
    // With no paths loaded, each drone takes the enabled list in turn: 0, 2, 5.
    AssignHomePaths(drones, 3); // no paths loaded: no class above 5
    EXPECT_EQ(gDroneFollower[1].home_path, 0);
    EXPECT_EQ(gDroneFollower[2].home_path, 2);
    EXPECT_EQ(gDroneFollower[3].home_path, 5);
    gEnabledPathCount = 8;
    for (std::int16_t k = 0; k < 8; ++k) {
        gEnabledPaths[k] = k;
    }
    AssignHomePaths(drones, 3);
    // The test expects all three drones back on path 0 once eight paths are enabled.
    EXPECT_EQ(gDroneFollower[1].home_path, 0); // eight paths: back to the first
    EXPECT_EQ(gDroneFollower[2].home_path, 0);
    EXPECT_EQ(gDroneFollower[3].home_path, 0);
}

class RaceOrderPathTest : public RaceOrderTest
{
protected:
    RaceOrderPathTest()
    {
        TrackBuilder track;
        // 1000 ft straights joined by 300 ft radius ends.
        track.Oval({.straight = 1000, .radius = 300});
        LoadRoad(track);
        InitRaceOrderPath();
    }
};

TEST_F(RaceOrderPathTest, LeaderDistanceAndFindLeaderPoint)
{
    const std::int32_t n = LeaderPointCount();
    ASSERT_GT(n, 10);
    EXPECT_EQ(gLeaderDistance[0], 0);
    // Entry n, one past the last point, holds 0x7FFF, the largest 16-bit value; each step must add
    // at least the planar gap between points, less 1 for rounding.
    EXPECT_EQ(gLeaderDistance[n], 0x7FFF);
    for (std::int32_t i = 1; i < n; ++i) {
        const Vec3 a = LeaderPointPosition(i - 1);
        const Vec3 b = LeaderPointPosition(i);
        const float d = std::hypot(b.x - a.x, b.y - a.y);
        EXPECT_GE(gLeaderDistance[i], gLeaderDistance[i - 1] + static_cast<int>(d) - 1) << i;
    }
    // An exact distance returns that point, half a foot more returns the next one, the search
    // never moves back from its starting point, and a start or distance past the end clamps to n -
    // 1.
    EXPECT_EQ(FindLeaderPoint(0, 0.0f), 0);
    EXPECT_EQ(FindLeaderPoint(0, static_cast<float>(gLeaderDistance[3])), 3);
    EXPECT_EQ(FindLeaderPoint(0, static_cast<float>(gLeaderDistance[3]) + 0.5f), 4);
    EXPECT_EQ(FindLeaderPoint(5, 0.0f), 5);
    EXPECT_EQ(FindLeaderPoint(n + 1, 0.0f), n - 1);
    EXPECT_EQ(FindLeaderPoint(0, 1.0e6f), n - 1);
}

TEST_F(RaceOrderPathTest, LeavingAZoneResumesThePathMeasure)
{
    CarState& car = AddCar(1, kComputer, 0);
    CarView& view = gCarView[1];
    view.follower.point = 3;
    view.follower.along = 5;
    view.zone_index = -1;
    view.position = {0, 0, 0};
    // The test expects this road word to put the car in zone 2, with progress measured from leader
    // point 3 (200 ft plus that point's distance).
    view.road_word = 0x8002;
    UpdateRaceProgress();
    EXPECT_EQ(view.zone_index, 2);
    EXPECT_EQ(view.zone_point, 3);
    EXPECT_FLOAT_EQ(view.progress, 200.0f + gLeaderDistance[3]);
    // Straight-line travel of 50 ft (a 30-40-50 triangle) adds 50 to the zone progress.
    view.position = {30, 0, 40}; // 50 ft of straight travel in the zone
    UpdateRaceProgress();
    EXPECT_FLOAT_EQ(view.progress, 250.0f + gLeaderDistance[3]);

    // Clearing the road word leaves the zone: the follower jumps to the leader point found from
    // point 3 at the zone progress, and progress snaps to that point's distance.
    view.road_word = 0;
    UpdateRaceProgress();
    const std::int32_t p = FindLeaderPoint(3, 250.0f + gLeaderDistance[3]);
    EXPECT_GT(p, 3);
    EXPECT_EQ(gDroneFollower[1].pending_point, p);
    EXPECT_EQ(view.follower.point, p);
    EXPECT_EQ(view.zone_index, -1);
    EXPECT_FLOAT_EQ(view.progress, gLeaderDistance[p]);
    (void)car;
}

} // namespace
} // namespace cvn
