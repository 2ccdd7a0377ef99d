#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;
using fixtures::TrackPoint;

constexpr std::int16_t kComputer = 1;
constexpr std::int16_t kHuman = 2;

class RaceOrderTest : public test::RaceTest
{
protected:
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
        gCarState[gCarCount].active_car = slot;
        ++gCarCount;
        return car;
    }

    // Runs the pacing long enough for the 0.01 ramps to settle.
    void Settle()
    {
        SortPlaces();
        for (int n = 0; n < 200; ++n) {
            AssignDroneTargets();
        }
    }

    void PastTheStart()
    {
        RestartTimer();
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
    EXPECT_EQ(ScaledFrameSteps(), 10);
    gSmoothedFrameMs = 1000.0 / 60.0;
    EXPECT_EQ(ScaledFrameSteps(), 5);
    gSmoothedFrameMs = 0.0; // before the first frame: no steps
    EXPECT_EQ(ScaledFrameSteps(), 0);
}

TEST_F(RaceOrderTest, PlaceTiesGoToActiveListOrder)
{
    AddCar(3, kComputer, 100);
    AddCar(1, kComputer, 100);
    AddCar(0, kHuman, 50);
    AddCar(2, kComputer, 200);
    gCarView[4].finished = 0;
    SortPlaces();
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
    AssignHomePaths(drones, 3); // no paths loaded: no class above 5
    EXPECT_EQ(gDroneFollower[1].home_path, 0);
    EXPECT_EQ(gDroneFollower[2].home_path, 2);
    EXPECT_EQ(gDroneFollower[3].home_path, 5);
    gEnabledPathCount = 8;
    for (std::int16_t k = 0; k < 8; ++k) {
        gEnabledPaths[k] = k;
    }
    AssignHomePaths(drones, 3);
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
    EXPECT_EQ(gLeaderDistance[n], 0x7FFF);
    for (std::int32_t i = 1; i < n; ++i) {
        const Vec3 a = LeaderPointPosition(i - 1);
        const Vec3 b = LeaderPointPosition(i);
        const float d = std::hypot(b.x - a.x, b.y - a.y);
        EXPECT_GE(gLeaderDistance[i], gLeaderDistance[i - 1] + static_cast<int>(d) - 1) << i;
    }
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
    view.road_word = 0x8002;
    UpdateRaceProgress();
    EXPECT_EQ(view.zone_index, 2);
    EXPECT_EQ(view.zone_point, 3);
    EXPECT_FLOAT_EQ(view.progress, 200.0f + gLeaderDistance[3]);
    view.position = {30, 0, 40}; // 50 ft of straight travel in the zone
    UpdateRaceProgress();
    EXPECT_FLOAT_EQ(view.progress, 250.0f + gLeaderDistance[3]);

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

// Pacing by place, for a drone of four cars, slot 0 a human (or a computer
// car) and slots 1 to 3 computer cars. The bases of the place and escort rules
// as they are defined: A time, B speed, E fast time, D slow speed.
struct Bases
{
    float a, b, e, d;
};

Bases BasesFor(int place, int cars, int escortPlace)
{
    const float p = static_cast<float>(place) / static_cast<float>(cars - 1);
    const float h = static_cast<float>(escortPlace) / 7.0f;
    return {1.0f - (0.04f * h + 0.02f) * p, (1.0f - 0.04f * h) - (0.03f * h + 0.02f) * p,
            (1.1f - 0.1f * h) - (0.1f * h + 0.05f) * p, 0.9f - (0.5f * h + 0.1f) * p};
}

enum class Base
{
    A,
    B,
    E,
    D,
    FastE, // 1.2 E, far behind
};

// A target share of the way from one base to another.
struct Target
{
    Base from;
    Base to;
    float share;
};

float ValueOf(const Bases& x, const Target& t)
{
    const auto value = [&x](Base b) {
        switch (b) {
        case Base::A:
            return x.a;
        case Base::B:
            return x.b;
        case Base::E:
            return x.e;
        case Base::D:
            return x.d;
        case Base::FastE:
            break;
        }
        return 1.2f * x.e;
    };
    return value(t.from) + (value(t.to) - value(t.from)) * t.share;
}

TEST_F(RaceOrderTest, PacingInBetweenAndLastWithTheRaceEndOverrides)
{
    struct RaceEnd
    {
        std::uint8_t timeUp;
        std::uint8_t humansFinished;
        std::uint16_t finalStretch;
    };
    struct Case
    {
        const char* name;
        std::array<float, 4> progress;
        std::int16_t driver0;
        std::int16_t drone;
        std::uint8_t escortPlace;
        RaceEnd end;
        Target time;
        Target speed;
    };
    constexpr Target kA{Base::A, Base::A, 0.0f};
    constexpr Target kB{Base::B, Base::B, 0.0f};
    constexpr Target kFastE{Base::FastE, Base::FastE, 0.0f};
    constexpr Target kAToE40{Base::A, Base::E, 40.0f / 140.0f};
    constexpr Target kBToD40{Base::B, Base::D, 40.0f / 140.0f};
    constexpr Target kAToE3{Base::A, Base::E, 1.0f / 3.0f};
    constexpr Target kBToD3{Base::B, Base::D, 1.0f / 3.0f};
    constexpr Target kDToB200{Base::D, Base::B, 200.0f / 350.0f};
    constexpr RaceEnd kRacing{0, 0, 0};
    constexpr RaceEnd kTimeUp{1, 0, 0};
    constexpr RaceEnd kHome{0, 1, 0};
    constexpr RaceEnd kStretch{0, 0, 1};
    // With the human leading, slot 1 shadows it: slot 2 is in between with the
    // human ahead, slot 3 last. gA, gB: the gaps to the cars ahead and behind.
    const Case cases[] = {
        // gA -100, gB 20: mid -40, T from A at gA - mid = -60 to E at -200.
        {"mid behind", {1000, 900, 800, 780}, kHuman, 2, 0, kRacing, kAToE40, kB},
        // gA -20, gB 100: mid 40, V from B at gB - mid = 60 to D at 200.
        {"mid ahead", {1000, 900, 880, 780}, kHuman, 2, 0, kRacing, kA, kBToD40},
        // gA -200, human ahead: behind the car ahead, T from A at -150 to E at -300.
        {"far behind", {1000, 900, 700, 650}, kHuman, 2, 0, kRacing, kAToE3, kB},
        {"very far behind", {1000, 900, 500, 450}, kHuman, 2, 0, kRacing, kFastE, kB},
        // gA -100, gB 200: not close both ways; V from B at -150 to D at 0.
        {"clear behind", {1000, 900, 800, 600}, kHuman, 2, 0, kRacing, kA, kBToD3},
        // No humans: none ahead is as many as none behind, the same rule.
        {"no humans", {1000, 900, 800, 600}, kComputer, 2, 0, kRacing, kA, kBToD3},
        // The human trails (slot 3 shadows it): gB 100, T from A at 150 to E at 0.
        {"human behind, near", {600, 1000, 800, 700}, kHuman, 2, 3, kRacing, kAToE3, kB},
        // gA -20, gB 300: V from D at 500 to B at 150.
        {"human behind, clear", {600, 1000, 980, 680}, kHuman, 2, 3, kRacing, kA, kDToB200},
        // Last place, the car ahead 200, 100 and 400 ft on.
        {"last, far behind", {1000, 900, 800, 600}, kHuman, 3, 0, kRacing, kAToE3, kB},
        {"last, close behind", {1000, 900, 800, 700}, kHuman, 3, 0, kRacing, kA, kBToD3},
        {"last, very far behind", {1000, 900, 800, 400}, kHuman, 3, 0, kRacing, kFastE, kB},
        // Time up or every human home: the time target falls back to A, the
        // speed target stays.
        {"time up", {1000, 900, 700, 650}, kHuman, 2, 0, kTimeUp, kA, kB},
        {"humans home", {1000, 900, 700, 650}, kHuman, 2, 0, kHome, kA, kB},
        {"time up keeps the speed", {1000, 900, 800, 600}, kHuman, 2, 0, kTimeUp, kA, kBToD3},
        // The final stretch holds a drone ahead of the last human to its bases.
        {"stretch, human behind", {600, 1000, 980, 680}, kHuman, 2, 3, kStretch, kA, kB},
        {"stretch, human behind, T", {600, 1000, 800, 700}, kHuman, 2, 3, kStretch, kA, kB},
        {"stretch, human ahead", {1000, 900, 800, 600}, kHuman, 2, 0, kStretch, kA, kBToD3},
    };
    PastTheStart();
    gTrackIndex = 2;
    for (const Case& c : cases) {
        gCarCount = 0;
        for (std::int16_t slot = 0; slot < 4; ++slot) {
            AddCar(slot, slot == 0 ? c.driver0 : kComputer,
                   c.progress[static_cast<std::size_t>(slot)]);
            gCarView[slot].escort_place = 0;
        }
        gTimeUp = c.end.timeUp;
        gHumansFinished = c.end.humansFinished;
        gFinalStretch = c.end.finalStretch;
        Settle();
        const CarState& drone = gCarState[c.drone];
        ASSERT_EQ(drone.drone_target, c.drone) << c.name << ": shadows nobody";
        const Bases bases = BasesFor(gCarView[c.drone].place, 4, c.escortPlace);
        EXPECT_NEAR(drone.drone_time_factor, ValueOf(bases, c.time), 1e-4f) << c.name;
        EXPECT_NEAR(drone.drone_speed_factor, ValueOf(bases, c.speed), 1e-4f) << c.name;
    }
    gTimeUp = 0;
    gHumansFinished = 0;
    gFinalStretch = 0;
}

// A rectangle of road 3200 by 3600 ft in sections of exactly 100 ft, round
// the checkpoints of track 4, which snap to sections 0, 38, 77 and 102. The
// leader path's point k stands on section k; point 136 closes the loop on
// section 0 and the path goes on from point 1.
class RaceRouteTest : public RaceOrderTest
{
protected:
    static TrackBuilder Rectangle()
    {
        TrackBuilder track;
        track.Loop({{250, 3600, 0}, {3450, 3600, 0}, {3450, 0, 0}, {250, 0, 0}},
                   {.section_length = 100, .smooth = false});
        return track;
    }

    void StartRoute(const TrackBuilder& track)
    {
        LoadRoad(track);
        gTrackIndex = kTrack;
        InitCheckpoints();
        ResetLapState();
        InitRaceOrderPath();
    }

    static constexpr std::int16_t kTrack = 4;
    static constexpr float kLap = 13600.0f;
};

TEST_F(RaceRouteTest, RouteLeaderPointsAndLapLength)
{
    StartRoute(Rectangle());
    ASSERT_EQ(LeaderPointCount(), 137);
    for (std::int32_t i = 0; i < 137; ++i) {
        ASSERT_EQ(gLeaderDistance[i], 100 * i) << i;
    }
    EXPECT_EQ(gLeaderDistance[137], 0x7FFF);
    const RaceRoute& r = gRaceRoute;
    ASSERT_EQ(r.length, 216);
    const std::int16_t entries[] = {2, 40, 79, 104, 138, 176, 215};
    for (std::size_t k = 0; k < std::size(entries); ++k) {
        ASSERT_EQ(r.checkpoint_entry[k], entries[k]) << k;
    }
    // Entry j holds section j - 2 (j - 138 from the second lap on). Entries 0
    // and 1 (sections 134, 135) lie level with point 0, not behind it; a
    // section level with the corner point after it (31, 67, 99, 135) is not
    // behind that point either and maps to the corner.
    const auto pointOf = [](std::int32_t section) {
        const bool beforeCorner = section == 31 || section == 67 || section == 99 || section == 135;
        return beforeCorner ? section + 1 : section;
    };
    for (std::int32_t j = 0; j < r.length; ++j) {
        const std::int32_t expected = j <= 2     ? 0
                                      : j <= 137 ? pointOf(j - 2)
                                      : j == 138 ? 136
                                                 : pointOf(j - 138);
        ASSERT_EQ(r.leader_point[j], expected) << "entry " << j;
    }
    EXPECT_FLOAT_EQ(gLapLength, kLap);
}

TEST_F(RaceRouteTest, ASectionBehindAPointIsSearchedOnWhenTheNextPointCrosses)
{
    // A hairpin of four points looping to point 0: (300, 3400) -> (400, 3400)
    // -> (300, 3500) -> (400, 3500). Section 0 (250, 3600) lies behind point 0
    // but the next point is a crossing; section 132 (250, 3200) lies behind
    // points 0 and 1.
    TrackBuilder track = Rectangle();
    fixtures::TrackPath& leader = track.Paths()[0];
    leader.points.clear();
    for (const TrackPoint& p : {TrackPoint{300, 3400, 0}, TrackPoint{400, 3400, 0},
                                TrackPoint{300, 3500, 0}, TrackPoint{400, 3500, 0}}) {
        leader.points.push_back({.position = p});
    }
    leader.loop_point = 0;
    leader.last_point = 3;
    LoadRoad(track);
    struct Case
    {
        std::vector<std::int16_t> sections;
        std::vector<std::int16_t> points;
    };
    const Case cases[] = {
        {{0}, {1}},
        {{132}, {0}},       // behind, no crossing next: ends at once
        {{0, 132}, {1, 3}}, // after a crossing the search goes on
    };
    for (const Case& c : cases) {
        gRaceRoute = RaceRoute{};
        gRaceRoute.length = static_cast<std::int16_t>(c.sections.size());
        std::copy(c.sections.begin(), c.sections.end(), gRaceRoute.section);
        InitRaceOrderPath();
        EXPECT_EQ(std::vector<std::int16_t>(gRaceRoute.leader_point,
                                            gRaceRoute.leader_point + c.sections.size()),
                  c.points)
            << "from section " << c.sections.front();
    }
}

TEST_F(RaceRouteTest, ProgressOffThePathRunsBetweenTheCheckpoints)
{
    StartRoute(Rectangle());
    // Checkpoint 1 at render (3000, 0, 3450), checkpoint 2 at (0, 0, 2550):
    // progress from leader point 38 (3800 ft) over the 3900 route feet between.
    struct Case
    {
        Vec3 position;
        std::uint8_t laps;
        float progress;
        std::int32_t point;
    };
    // Off the line between them the share is dC / (dC + dN), not of the gap.
    const float aside = 3800.0f + 3900.0f * 750.0f / (750.0f + std::hypot(3000.0f, 150.0f));
    const Case cases[] = {
        {{1500, 0, 3000}, 0, 3800.0f + 1950.0f, 58},
        {{3000, 0, 2700}, 0, aside, 46},
        {{3000, 0, 2700}, 1, kLap + aside, 46},
        {{5000, 0, 3450}, 0, 3800.0f, 38}, // farther from the next than the two apart
    };
    CarState& car = AddCar(1, kComputer, 0);
    CarView& view = gCarView[1];
    car.checkpoint = 1;
    car.next_checkpoint = 2;
    for (const Case& c : cases) {
        view.position = c.position;
        view.follower.point = 0;
        view.follower.along = 400.0f; // far off the path
        view.follower_laps = c.laps;
        view.follower_laps_sent = c.laps;
        UpdateRaceProgress();
        EXPECT_NEAR(view.progress, c.progress, 0.05f) << c.position.x << " " << int{c.laps};
        EXPECT_EQ(view.follower.point, c.point) << c.position.x;
    }
}

TEST_F(RaceRouteTest, FollowerLapsCatchUpAfterFiveSeconds)
{
    StartRoute(Rectangle());
    CarView& view = gCarView[1];
    AddCar(1, kComputer, 0);
    view.follower.point = 10;
    view.follower_laps = 0;
    struct Step
    {
        std::int32_t ms;
        std::uint8_t sent;
        std::uint8_t laps;
    };
    const Step steps[] = {
        {0, 1, 0},                  // the owner's count differs from now on
        {5000, 1, 0},               // not yet more than 5 s
        {1, 1, 1},                  // taken
        {10, 1, 1},                 // in step: the wait is cleared
        {10, 0, 1},   {1000, 0, 1}, // differs again
        {3000, 1, 1},               // back in step before 5 s: the wait starts over
        {100, 0, 1},  {4999, 0, 1}, {2, 0, 0},
    };
    std::int32_t at = 0;
    for (const Step& s : steps) {
        clock_.AdvanceMs(s.ms);
        at += s.ms;
        view.follower_laps_sent = s.sent;
        UpdateRaceProgress();
        ASSERT_EQ(view.follower_laps, s.laps) << "at " << at << " ms";
        EXPECT_FLOAT_EQ(view.progress, static_cast<float>(s.laps) * kLap + 1000.0f);
    }
}

} // namespace
} // namespace cvn
