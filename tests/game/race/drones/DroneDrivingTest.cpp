#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "fixtures/DroneWeightsWriter.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceFrame.h"
#include "game/race/SimTick.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/Tyres.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ios>
#include <limits>
#include <string>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

class DroneDrivingTest : public test::RaceTest
{
protected:
    CarState& Drone(float speed)
    {
        CarState& car = test::CarAtRest(1);
        car.world_vel = {speed, 0, 0};
        return car;
    }

    test::RaceClock clock_;
};

TEST_F(DroneDrivingTest, SpeedControlAtOneHundred)
{
    CarState& car = Drone(100);
    DroneSpeedControl(car, 100);
    EXPECT_EQ(gDroneControl[1].throttle_level, 3750);
    EXPECT_FLOAT_EQ(car.accelerator, 3750.0f / 4096.0f);
    EXPECT_EQ(car.ctl_brake, 0);

    gDroneControl[1] = DroneControl{};
    car.world_vel = {120, 0, 0};
    DroneSpeedControl(car, 100);
    EXPECT_EQ(gDroneControl[1].brake, 656); // (5625 - 3000) / 4
    EXPECT_EQ(car.ctl_brake, 656);
    EXPECT_EQ(gDroneControl[1].throttle_level, 0);
    EXPECT_FLOAT_EQ(car.accelerator, 0.0f);

    car.world_vel = {0, 0, 0};
    DroneSpeedControl(car, 100); // far too slow: full throttle
    EXPECT_EQ(gDroneControl[1].throttle_level, 4096);
    EXPECT_FLOAT_EQ(car.accelerator, 1.0f);

    car.wheels[1].slip_code = kSlipLocked;
    DroneSpeedControl(car, 100);
    EXPECT_EQ(gDroneControl[1].throttle_level, 0);
    EXPECT_EQ(gDroneControl[1].brake, 0);
    EXPECT_FLOAT_EQ(car.accelerator, 0.0f);
}

TEST_F(DroneDrivingTest, SteeringWord)
{
    CarState& car = Drone(0);
    struct Case
    {
        Vec3 aim;
        int steer;
    };
    const Case cases[] = {
        {{10, 0, 0}, 0}, {{0, -10, 0}, -4096}, {{-10, 0, 0}, 4096}, {{-10, -1, 0}, 4096}};
    for (const Case& c : cases) {
        Vec3 aim = c.aim;
        DroneSteer(car, aim);
        EXPECT_NEAR(car.ctl_steer, c.steer, 1) << c.aim.x << " " << c.aim.y;
        EXPECT_EQ(gDroneControl[1].steer, car.ctl_steer);
    }
    Vec3 aim{10, 5, 0};
    DroneSteer(car, aim);
    EXPECT_FLOAT_EQ(aim.y, 9.0f); // the follower's own aim is scaled
}

// A damaged path (a NaN in a point's position) makes the speed aimed for or
// the aim NaN: the pedals are then let go and the wheel held straight, where
// a plain cast to the control words would be undefined.
TEST_F(DroneDrivingTest, ANaNSpeedOrAimLeavesTheControlsAtRest)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    CarState& car = Drone(100);
    for (const std::int32_t brake : {0, 300}) {
        gDroneControl[1] = DroneControl{};
        gDroneControl[1].throttle_level = 2000;
        gDroneControl[1].brake = brake;
        DroneSpeedControl(car, kNaN);
        EXPECT_EQ(gDroneControl[1].throttle_level, 0) << brake;
        EXPECT_EQ(gDroneControl[1].brake, 0) << brake;
        EXPECT_EQ(car.ctl_brake, 0) << brake;
        EXPECT_FLOAT_EQ(car.accelerator, 0.0f) << brake;
    }
    Vec3 aim{kNaN, 1, 0};
    DroneSteer(car, aim);
    EXPECT_EQ(gDroneControl[1].steer, 0);
    EXPECT_EQ(car.ctl_steer, 0);
}

TEST_F(DroneDrivingTest, PathSteppingWraps)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 300});
    LoadRoad(track);
    const DronePathHeader h = ReadDronePathHeader(gDronePathBuffer.data(), 0);
    EXPECT_EQ(NextPathPoint(0, 0), 1);
    EXPECT_EQ(NextPathPoint(h.last_point, 0), h.loop_point);
    EXPECT_EQ(PrevPathPoint(0, 0), h.last_point);
    bool wrapped = false;
    EXPECT_EQ(NextPathPointCounting(h.last_point, 0, wrapped), h.loop_point);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(NextPathPointCounting(2, 0, wrapped), 3);
    EXPECT_FALSE(wrapped);
    for (std::int16_t t : {0, 3}) {
        gTrackIndex = t;
        EXPECT_EQ(PrevPathPointCounting(0, 0, wrapped), 0) << t;
        EXPECT_FALSE(wrapped);
    }
    gTrackIndex = 1;
    EXPECT_EQ(PrevPathPointCounting(0, 0, wrapped), h.last_point);
    EXPECT_TRUE(wrapped);
}

TEST_F(DroneDrivingTest, WeightFileSizes)
{
    fixtures::DroneWeights weights{};
    float value = 1.0f;
    for (auto& block : weights) {
        for (auto& row : block) {
            for (float& w : row) {
                w = value;
                value += 1.0f;
            }
        }
    }
    EXPECT_THROW(LoadDronePathWeights(), std::ios_base::failure);
    try {
        LoadDronePathWeights();
    } catch (const std::ios_base::failure& e) {
        EXPECT_NE(std::string(e.what()).find("DRONETEST/temp0.rom"), std::string::npos) << e.what();
    }
    // A shorter file fills what it covers; the rest stays as it was.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{100}, std::size_t{576}, std::size_t{600}}) {
        float* flat = &gDronePathWeights[0][0][0];
        std::fill(flat, flat + 144, -1.0f);
        WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile(weights, size));
        LoadDronePathWeights();
        const std::size_t read = std::min<std::size_t>(size, 576) / 4;
        for (std::size_t i = 0; i < 144; ++i) {
            EXPECT_FLOAT_EQ(flat[i], i < read ? static_cast<float>(i + 1) : -1.0f)
                << size << " " << i;
        }
        for (int b = 3; b < kDroneWeightBlocks; ++b) {
            EXPECT_FLOAT_EQ(gDronePathWeights[b][7][5], gDronePathWeights[1][7][5]);
        }
    }
}

TEST_F(DroneDrivingTest, MirroredOncePerLoad)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 300});
    LoadRoad(track);
    WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
    const float y = ReadDronePoint(gDronePathBuffer.data(), 0, 5).y;
    ASSERT_NE(y, 0.0f);
    gTrackMirrored = 1;
    InitDronePaths();
    EXPECT_FLOAT_EQ(ReadDronePoint(gDronePathBuffer.data(), 0, 5).y, -y);
    InitDronePaths();
    EXPECT_FLOAT_EQ(ReadDronePoint(gDronePathBuffer.data(), 0, 5).y, -y);
    LoadDronePaths("TRACKS/TRACK1");
    InitDronePaths();
    EXPECT_FLOAT_EQ(ReadDronePoint(gDronePathBuffer.data(), 0, 5).y, -y);
    EXPECT_EQ(gEnabledPathCount, 1);
}

TEST_F(DroneDrivingTest, BranchScoresTermByTerm)
{
    TrackBuilder track;
    track.Oval({.straight = 1000,
                .radius = 300,
                .loop = {.path_offsets = {20.0}, .path_classes = {0, 7}, .branch_every = 5}});
    LoadRoad(track);
    const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), 1, 5);
    const DronePoint n = ReadDronePoint(gDronePathBuffer.data(), 1, 6);
    const Vec3 at{p.x, p.y, p.z};
    const Vec3 along = Vec3{n.x - p.x, n.y - p.y, 0.0f} * (1.0f / std::hypot(n.x - p.x, n.y - p.y));
    const Vec3 across{-along.y, along.x, 0.0f};
    CarState& car = Drone(0);
    DroneFollower f{};
    f.path = 0;
    f.point = 5;
    f.home_path = 0;
    const auto score = [&](std::array<float, 6> w, const float* heading = nullptr) {
        return BranchScore(car, f, 1, 5, w.data(), heading);
    };
    // w0: within 20 ft of the point and 10 ft of the line.
    car.render_pos = at + across * 2.0f;
    EXPECT_NEAR(score({1, 0, 0, 0, 0, 0}), 0.8f, 1e-4f);
    car.render_pos = at + across * 12.0f;
    EXPECT_FLOAT_EQ(score({1, 0, 0, 0, 0, 0}), 0.0f);
    car.render_pos = at + along * 21.0f;
    EXPECT_FLOAT_EQ(score({1, 0, 0, 0, 0, 0}), 0.0f);
    // w1: no heading counts whole, along the path whole, against it nothing.
    const float ahead[2] = {along.x, along.y};
    const float back[2] = {-along.x, -along.y};
    EXPECT_FLOAT_EQ(score({0, 1, 0, 0, 0, 0}), 1.0f);
    EXPECT_NEAR(score({0, 1, 0, 0, 0, 0}, ahead), 1.0f, 1e-5f);
    EXPECT_NEAR(score({0, 1, 0, 0, 0, 0}, back), 0.0f, 1e-5f);
    // w2: squared speeds within 73.335 of the path's.
    car.world_vel = {p.speed, 0, 0};
    EXPECT_FLOAT_EQ(score({0, 0, 1, 0, 0, 0}), 1.0f);
    car.world_vel = {std::sqrt(p.speed * p.speed + 36.6675f), 0, 0};
    EXPECT_NEAR(score({0, 0, 1, 0, 0, 0}), 0.5f, 1e-2f);
    car.world_vel = {p.speed + 1.0f, 0, 0};
    EXPECT_FLOAT_EQ(score({0, 0, 1, 0, 0, 0}), 0.0f);
    // w3 home, w4 class / 10, w5 only for the current path at kinds 2..4.
    EXPECT_FLOAT_EQ(score({0, 0, 0, 1, 0, 0}), 0.0f);
    f.home_path = 1;
    EXPECT_FLOAT_EQ(score({0, 0, 0, 1, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(score({0, 0, 0, 0, 1, 0}), 0.7f);
    EXPECT_FLOAT_EQ(score({0, 0, 0, 0, 0, 1}), 0.0f);
}

TEST_F(DroneDrivingTest, StuckWhenOffThePathOrStalled)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 300});
    LoadRoad(track);
    WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
    InitDronePaths();
    CarState& car = Drone(0);
    const auto pointAt = [](int k) {
        const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), 0, k);
        return Vec3{p.x, p.y, p.z};
    };
    DroneFollower& f = gDroneFollower[1];
    const auto stepAt = [&](int k, const Vec3& offset) {
        f.point = k;
        car.position = pointAt(k) + (pointAt(k + 1) - pointAt(k)) * 0.25f + offset;
        DroneStep(car);
        return car.drone_stuck;
    };
    EXPECT_EQ(stepAt(3, {}), 0);
    EXPECT_EQ(f.point, 3);
    EXPECT_NEAR(f.lateral, 0.0f, 0.5f);
    EXPECT_EQ(stepAt(3, {0, 0, -150}), 0) << "height does not count";
    const Vec3 d = pointAt(4) - pointAt(3);
    const Vec3 side = Vec3{-d.y, d.x, 0} * (150.0f / std::hypot(d.x, d.y));
    EXPECT_EQ(stepAt(3, side), 1);
    f.stamp_ms = GameClockLow();
    EXPECT_EQ(stepAt(20, {}), 0);
    clock_.AdvanceMs(1001);
    EXPECT_EQ(stepAt(20, {}), 1) << "past point 10 and no new point for a second";
    EXPECT_EQ(stepAt(5, {}), 0);
}

// Points all at one place give segments of length zero: the look-ahead walk
// must still end (it runs on the simulation thread).
TEST_F(DroneDrivingTest, LookAheadEndsOnZeroLengthSegments)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 300});
    LoadRoad(track);
    WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
    InitDronePaths();
    const std::int32_t count = LeaderPointCount();
    ASSERT_GT(count, 3);
    constexpr std::size_t kPositionBytes = 3 * sizeof(float);
    const auto record = [](std::int32_t k) {
        return gDronePathBuffer.data() + static_cast<std::size_t>(k + 1) * kDronePathRecordSize;
    };
    for (std::int32_t k = 1; k < count; ++k) {
        std::memcpy(record(k), record(0), kPositionBytes);
    }
    CarState& car = Drone(50);
    car.position = LeaderPointPosition(0) + Vec3{5, 0, 0};
    DroneStep(car);
    EXPECT_EQ(car.drone_stuck, 0);
    EXPECT_FLOAT_EQ(gDroneFollower[1].segment_length, 0.0f);
}

// Drones on the first straight of an oval (along +x at y = -300, points
// about 100 ft apart from x = -1000), path 1 20 ft to its right, both with
// branch points every 5 leader points; drones 1 and 2 computer cars
// simulated here.
class DronePathTest : public DroneDrivingTest
{
protected:
    DronePathTest()
    {
        TrackBuilder track;
        track.Oval({.straight = 2000,
                    .radius = 300,
                    .loop = {.path_offsets = {20.0}, .path_classes = {0, 7}, .branch_every = 5}});
        LoadRoad(track);
        WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
        InitDronePaths();
        gComputerCars[0] = 1;
        gComputerCars[1] = 2;
        gComputerCount = 2;
        for (int slot : {1, 2}) {
            gCarState[slot].drone_here = 1;
            gCarState[slot].driver = 1;
            gCarView[slot].drone_rank = 0;
        }
    }
    static std::uint8_t* Record(int path, int point)
    {
        return gDronePathBuffer.data() + static_cast<std::size_t>(path) * kDronePathStride +
               static_cast<std::size_t>(point + 1) * kDronePathRecordSize;
    }
    // Every point of the path gets the kind (or the speed).
    static void SetKinds(int path, std::int32_t kind)
    {
        for (int k = 0; k < kMaxDronePathPoints; ++k) {
            std::memcpy(Record(path, k) + 16, &kind, sizeof kind);
        }
    }
    static void SetSpeeds(int path, float speed)
    {
        for (int k = 0; k < kMaxDronePathPoints; ++k) {
            std::memcpy(Record(path, k) + 12, &speed, sizeof speed);
        }
    }
    static Vec3 PointAt(int path, int k)
    {
        const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), path, k);
        return {p.x, p.y, p.z};
    }
    // The drone on path's point k, along ft past it, facing +x at speed ft/s,
    // its follower there.
    CarState& DroneAt(int slot, int path, int k, float along, float speed)
    {
        CarState& car = test::CarAtRest(slot);
        car.drone_here = 1;
        car.position = PointAt(path, k) + Vec3{along, 0.0f, 0.0f};
        car.speed = speed;
        car.world_vel = {speed, 0.0f, 0.0f};
        DroneFollower& f = gDroneFollower[slot];
        f.path = static_cast<std::int16_t>(path);
        f.point = k;
        f.pending_point = kNoPendingPoint;
        return car;
    }
};

// The aim's lateral by the kind of the path point, against the lane factor of
// a car 60 ft ahead in the lane (0.95, so the offset lane is 0.4 ft to the
// left); the drone sits on the path, so its own lateral is 0. Kind 3 keeps the
// last raw aim, however often it comes.
TEST_F(DronePathTest, AimByPointKindAndLane)
{
    struct Case
    {
        std::int32_t kind;
        bool lastAimZero;
        bool carAhead;
        int steps;
        float lateral;
        float speedShare;
        float rawLateral;
    };
    // Last aim lateral 0.3, last raw aim lateral 0.2.
    const Case cases[] = {
        {1, false, false, 1, 0.255f, 1.0f, 0.0f}, {1, false, true, 1, 0.255f, 0.995f, 0.0f},
        {2, false, true, 1, 0.0f, 0.985f, 0.0f},  {3, false, false, 2, -0.2f, 1.0f, 0.2f},
        {4, false, false, 1, -0.2f, 1.0f, 0.0f},  {5, false, false, 1, 0.0f, 1.0f, 0.0f},
        {5, false, true, 1, -0.16f, 1.0f, 0.0f},  {7, false, true, 1, -0.05f, 1.0f, 0.0f},
        {1, true, true, 1, 0.0f, 0.985f, 0.0f},   {5, true, false, 1, 0.0f, 1.0f, 0.0f}};
    SetSpeeds(0, 150.0f);
    for (const Case& c : cases) {
        SetKinds(0, c.kind);
        CarState& car = DroneAt(1, 0, 5, 10.0f, 120.0f);
        gCarCount = 0;
        if (c.carAhead) {
            gCarCount = 2;
            gCarState[0].active_car = 1;
            gCarState[1].active_car = 2;
            gCarState[2].position = car.position + Vec3{60.0f, 0.0f, 0.0f};
        }
        DroneControl& control = gDroneControl[1];
        control = DroneControl{};
        if (!c.lastAimZero) {
            control.last_aim = {0.5f, 0.3f, 0.0f};
        }
        control.last_raw_aim = {0.5f, 0.2f, 0.0f};
        for (int i = 0; i < c.steps; ++i) {
            DroneStep(car);
            EXPECT_NEAR(control.last_aim.y, c.lateral, 1e-5f) << c.kind << " step " << i;
        }
        EXPECT_NEAR(gDroneFollower[1].target_speed, 150.0f * c.speedShare, 1e-3f) << c.kind;
        EXPECT_NEAR(control.last_raw_aim.y, c.rawLateral, 1e-6f) << c.kind;
        EXPECT_NEAR(control.last_raw_aim.x, c.kind == 3 ? 0.5f : 0.6f, 1e-3f) << c.kind;
        EXPECT_NEAR(gDroneFollower[1].aim.y, 1.8f * c.lateral, 1e-5f) << "steered by 1.8 x";
    }
}

// The speed a drone aims for: its path's speed times its pace factor, but
// below 100 ft/s the factor does not count (95 becomes 100); on track 0's
// final stretch 0.9 of it. Read back from the throttle, which settles at
// 3000 when the car runs 4 ft/s below 1.05 times the aim.
TEST_F(DronePathTest, ThePaceFactorCountsFromOneHundred)
{
    struct Case
    {
        float pathSpeed;
        float factor;
        std::int16_t track;
        std::uint16_t finalStretch;
        float aim;
    };
    const Case cases[] = {{110.0f, 95.0f / 110.0f, 1, 0, 100.0f},
                          {110.0f, 1.0f, 1, 0, 110.0f},
                          {80.0f, 1.0f, 1, 0, 80.0f},
                          {80.0f, 2.0f, 1, 0, 160.0f},
                          {150.0f, 0.5f, 1, 0, 100.0f},
                          {110.0f, 1.0f, 0, 1, 99.0f},
                          {110.0f, 1.0f, 1, 1, 110.0f}};
    for (const Case& c : cases) {
        SetSpeeds(0, c.pathSpeed);
        gTrackIndex = c.track;
        gFinalStretch = c.finalStretch;
        CarState& car = DroneAt(1, 0, 5, 10.0f, 1.05f * c.aim - 4.0f);
        car.drone_speed_factor = c.factor;
        gDroneControl[1] = DroneControl{};
        gDroneControl[1].last_aim = {0.5f, 0.0f, 0.0f};
        DroneStep(car);
        EXPECT_NEAR(gDroneControl[1].throttle_level, 3000, 1)
            << c.pathSpeed << " x " << c.factor << " track " << c.track;
    }
}

// One drone every 500 ms may choose its path at a branch point: the one at
// the cursor, which then moves on to the next computer car.
TEST_F(DronePathTest, OnlyTheDroneAtTheCursorMayBranch)
{
    gDronePathWeights[0][0][3] = 1.0f; // home path
    for (int slot : {1, 2}) {
        gDroneFollower[slot].home_path = 1;
    }
    const auto stepAtBranch = [this](int slot) {
        CarState& car = DroneAt(slot, 0, 5, 10.0f, 0.0f);
        DroneStep(car);
        return gDroneFollower[slot].path;
    };
    clock_.AdvanceMs(501);
    EXPECT_EQ(stepAtBranch(2), 1) << "the first to come gets the chance";
    EXPECT_EQ(stepAtBranch(1), 0) << "within 500 ms";
    clock_.AdvanceMs(501);
    EXPECT_EQ(stepAtBranch(2), 0) << "the cursor is at drone 1";
    EXPECT_EQ(stepAtBranch(1), 1);
    clock_.AdvanceMs(501);
    EXPECT_EQ(stepAtBranch(2), 1);
}

// The branch winner is the highest score above 0, the earlier path on a tie.
TEST_F(DronePathTest, BranchWinnerAndTie)
{
    gComputerCount = 1;
    gDroneFollower[1].home_path = 1;
    struct Case
    {
        std::array<float, 6> weights;
        int from;
        int to;
    };
    const Case cases[] = {{{0, 0, 0, 1, 0, 0}, 0, 1},  {{0, 1, 0, 0, 0, 0}, 1, 0},
                          {{0, 0, 0, 0, 0, 0}, 1, 1},  {{0, 0, 0, 0, 1, 0}, 0, 1},
                          {{0, 0, 0, 0, -1, 0}, 1, 1}, {{0, 1, 0, 0, 0, 0}, 0, 0}};
    for (const Case& c : cases) {
        std::copy(c.weights.begin(), c.weights.end(), gDronePathWeights[0][0]);
        clock_.AdvanceMs(501);
        CarState& car = DroneAt(1, c.from, 5, 10.0f, 0.0f);
        DroneStep(car);
        EXPECT_EQ(gDroneFollower[1].path, c.to)
            << c.weights[1] << c.weights[3] << c.weights[4] << " from " << c.from;
    }
}

// The render follower walks the leader path one point a frame and counts the
// laps it wraps; backwards from point 0 it stays there on tracks 0 and 3.
TEST_F(DronePathTest, RenderFollowerCountsLaps)
{
    const DronePathHeader h = ReadDronePathHeader(gDronePathBuffer.data(), 0);
    const Vec3 forward{1.0f, 0.0f, 0.0f};
    struct Case
    {
        std::int32_t from;
        Vec3 position;
        std::int16_t track;
        std::int32_t to;
        std::uint8_t laps;
    };
    const Case cases[] = {{5, PointAt(0, 6) + forward, 1, 6, 2},
                          {5, PointAt(0, 5) + forward, 1, 5, 2},
                          {6, PointAt(0, 5) + forward, 1, 5, 2},
                          {h.last_point, PointAt(0, h.loop_point) + forward, 1, h.loop_point, 3},
                          {0, PointAt(0, 0) - forward, 1, h.last_point, 1},
                          {0, PointAt(0, 0) - forward, 0, 0, 2},
                          {0, PointAt(0, 0) - forward, 3, 0, 2}};
    for (const Case& c : cases) {
        gTrackIndex = c.track;
        CarView& view = gCarView[1];
        view.follower.point = c.from;
        view.follower_laps = 2;
        view.position_sim = c.position;
        UpdateRenderFollower(1);
        EXPECT_EQ(view.follower.point, c.to) << c.from << " track " << c.track;
        EXPECT_EQ(view.follower_laps, c.laps) << c.from << " track " << c.track;
    }
}

// A reset follower goes to its path's point matching the leader point, the
// leader point taken back by wrap_points past the last point and kept inside
// the leader path; without a match it moves to the leader path.
TEST_F(DronePathTest, ResetFollowerWrapsTheLeaderPoint)
{
    const DronePathHeader h = ReadDronePathHeader(gDronePathBuffer.data(), 0);
    ASSERT_EQ(h.last_point, h.point_count - 1);
    const std::int16_t none = -1;
    const std::int16_t six = 6;
    const std::int16_t farAway = 1500;
    // On path 1 leader point 5 matches point 6 and leader point 7 nothing; a
    // record past the leader path holds a match nothing checked.
    std::memcpy(Record(1, 5) + 20, &six, sizeof six);
    std::memcpy(Record(1, 7) + 20, &none, sizeof none);
    std::memcpy(Record(1, h.point_count + 3) + 20, &farAway, sizeof farAway);
    struct Case
    {
        std::int16_t wrap;
        std::int32_t leaderPoint;
        std::int16_t path;
        std::int32_t point;
        // The render follower's leader point.
        std::int32_t render;
    };
    const std::int32_t wrapped = h.last_point + 3 - h.wrap_points;
    const Case cases[] = {{h.wrap_points, 5, 1, 6, 5},
                          {h.wrap_points, h.last_point + 3, 1, wrapped, wrapped},
                          {h.wrap_points, 7, 0, 7, 7},
                          {0, h.point_count + 3, 1, h.last_point, h.last_point}};
    for (const Case& c : cases) {
        std::memcpy(Record(0, -1) + 14, &c.wrap, sizeof c.wrap);
        CarState& car = DroneAt(1, 1, 20, 10.0f, 0.0f);
        gDroneFollower[1].along = -3.0f;
        gDroneFollower[1].lateral = 4.0f;
        gDroneFollower[1].pending_point = 9;
        clock_.AdvanceMs(10);
        ResetDroneFollower(car, c.leaderPoint);
        const DroneFollower& f = gDroneFollower[1];
        EXPECT_EQ(f.path, c.path) << c.leaderPoint;
        EXPECT_EQ(f.point, c.point) << c.leaderPoint;
        EXPECT_EQ(f.along, 20.0f);
        EXPECT_EQ(f.lateral, 0.0f);
        EXPECT_EQ(f.stamp_ms, GameClockLow());
        EXPECT_EQ(f.pending_point, kNoPendingPoint);
        const DroneFollower& render = gCarView[1].follower;
        EXPECT_EQ(render.point, c.render) << c.leaderPoint;
        EXPECT_EQ(render.along, 20.0f);
        EXPECT_EQ(render.lateral, 0.0f);
    }
}

// A follower sent to its checkpoint's leader point counts two laps when that
// point lies more than 100 points behind its render follower.
TEST_F(DronePathTest, CheckpointSyncCountsTwoLapsOnAJumpBack)
{
    struct Case
    {
        std::int32_t renderPoint;
        std::int16_t leaderPoint;
        std::uint8_t laps;
    };
    const Case cases[] = {{500, 399, 3}, {500, 400, 1}, {10, 300, 1}};
    for (const Case& c : cases) {
        gCarState[1].checkpoint = 2;
        gRaceRoute.checkpoint_entry[2] = 6;
        gRaceRoute.leader_point[6] = c.leaderPoint;
        gCarView[1].follower.point = c.renderPoint;
        gCarView[1].follower_laps = 1;
        SyncFollowerToCheckpoint(1);
        EXPECT_EQ(gCarView[1].follower_laps, c.laps) << c.renderPoint << " " << c.leaderPoint;
        EXPECT_EQ(gCarView[1].follower.point, c.leaderPoint);
        EXPECT_EQ(gDroneFollower[1].pending_point, c.leaderPoint);
    }
}

constexpr int kMovingFrames = 150;

class DroneLapTest : public DroneDrivingTest
{
protected:
    // The loop through track index 1's checkpoints, raced by drones computer
    // cars; the local car waits as a ghost on the grid: its brake pedal held,
    // as it would otherwise creep off on its idle drive, and not viewed, as
    // the viewed car turns solid after its ghost time and the stuck check
    // then puts it back on the road ahead, in the drones' way.
    void StartLoop(int drones, bool mirrored)
    {
        const std::vector<fixtures::TrackPoint> checkpoints = {
            fixtures::FromRenderAxes(-420, 0, -300),  fixtures::FromRenderAxes(1140, 143, 2240),
            fixtures::FromRenderAxes(720, 0, 4320),   fixtures::FromRenderAxes(-3183, 50, 2899),
            fixtures::FromRenderAxes(-5605, 1, 1690), fixtures::FromRenderAxes(-4176, 0, -197)};
        TrackBuilder track;
        // Path points closer than 100 ft: a drone counts as stuck 100 ft along a segment.
        track.Loop(checkpoints, {.width = 80, .section_length = 60});
        gTrackMirrored = mirrored ? 1 : 0;
        LoadRoad(mirrored ? track.Mirrored() : track);
        WriteFileIn("DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
        gTrackLaps[1] = 3;
        test::StartTrackRace(1, drones);
        gCarState[0].solid = 0;
        gCarView[0].solid = 0;
        gBrakeValue.store(1.0f);
        gViewedSlot = 1;
        grid_ = gCarState[0].position;
        gRaceRunning = 1;
        SetTimer(3'600'000);
    }

    // Frames of 35 ms (seven ticks) until every drone has done its laps or
    // the time is up; false on a drone that stuck, crashed or was placed again.
    bool RaceLaps(int drones, int laps, int maxSeconds)
    {
        for (int frame = 0; frame < maxSeconds * 1000 / 35; ++frame) {
            for (int tick = 0; tick < 7; ++tick) {
                clock_.AdvanceMicros(5000);
                SimTick();
            }
            UpdateRaceCars();
            bool done = true;
            for (int slot = 1; slot <= drones; ++slot) {
                const CarState& car = gCarState[slot];
                // From a standing start a drone may sit on its first segment for
                // a second or more: the checks start once the field is moving.
                if (frame > kMovingFrames &&
                    (car.drone_stuck != 0 || car.crashed != 0 || car.place_state != -1 ||
                     gCarView[slot].out_of_race != 0)) {
                    ADD_FAILURE() << "slot " << slot << " frame " << frame << " stuck "
                                  << int(car.drone_stuck) << " crashed " << int(car.crashed)
                                  << " place_state " << car.place_state << " point "
                                  << gDroneFollower[slot].point << " along "
                                  << gDroneFollower[slot].along << " lateral "
                                  << gDroneFollower[slot].lateral << " path "
                                  << gDroneFollower[slot].path;
                    return false;
                }
                done = done && car.lap >= laps;
            }
            if (done) {
                return true;
            }
        }
        return false;
    }

    // Where the local car was put on the grid.
    Vec3 grid_{};
};

TEST_F(DroneLapTest, OneDroneLapsThreeTimes)
{
    for (bool mirrored : {false, true}) {
        test::ResetRaceModules();
        StartLoop(1, mirrored);
        EXPECT_TRUE(RaceLaps(1, 3, 900))
            << "mirrored " << mirrored << " lap " << int(gCarState[1].lap);
        EXPECT_NE(gCarView[1].finish_pending, 0);
        EXPECT_EQ(gCarState[1].checkpoint, 0); // laps count at checkpoint 0
    }
}

// A drone knocked far off its path is sent back, flies back onto the road
// ahead, blinks as a ghost until it is solid again, and still does its laps.
// All along, its dead-reckoned position (what the branch choice and the car
// contacts read) follows it once it races, from the references it sends.
TEST_F(DroneLapTest, AKnockedOffDroneComesBackAndFinishes)
{
    StartLoop(1, false);
    // Nobody in the race is viewed: the drone comes back by its own rules.
    gViewedSlot = 7;
    CarState& drone = gCarState[1];
    float worstDrift = 0.0f;
    int racingTicks = 0;
    const auto frame = [&] {
        for (int tick = 0; tick < 7; ++tick) {
            clock_.AdvanceMicros(5000);
            SimTick();
            // The first steps after a placement still read the parked reference.
            racingTicks = drone.place_state == -1 ? racingTicks + 1 : 0;
            if (racingTicks > 8) {
                const Vec3 drift = drone.render_pos - drone.position;
                worstDrift = std::max(worstDrift, std::sqrt(Dot(drift, drift)));
            }
        }
        UpdateRaceCars();
        RefreshCarVisuals();
    };
    for (int i = 0; i < kMovingFrames + 50; ++i) {
        frame();
    }
    ASSERT_EQ(drone.place_state, -1);
    ASSERT_GT(drone.speed, 25.0f);
    EXPECT_LT(worstDrift, 5.0f);
    const std::uint8_t lapBefore = drone.lap;
    // Knocked 150 ft to the side of its path.
    const DroneFollower& f = gDroneFollower[1];
    const Vec3 p0 = LeaderPointPosition(f.point);
    const Vec3 p1 = LeaderPointPosition(NextPathPoint(f.point, 0));
    const Vec3 d = p1 - p0;
    const Vec3 knock = Vec3{-d.y, d.x, 0.0f} * (150.0f / std::hypot(d.x, d.y));
    drone.position = drone.position + knock;
    drone.position_acc[0][0] += knock.x;
    drone.position_acc[1][0] += knock.y;
    bool flew = false;
    bool ghost = false;
    for (int i = 0; i < 300 && !(flew && drone.place_state == -1 && drone.solid != 0); ++i) {
        frame();
        flew = flew || drone.place_state >= 0;
        ghost = ghost || (flew && drone.place_state == -1 && drone.solid == 0);
    }
    EXPECT_TRUE(flew) << "sent back";
    EXPECT_TRUE(ghost);
    EXPECT_EQ(drone.solid, 1) << "solid again";
    EXPECT_EQ(drone.lap, lapBefore);
    EXPECT_LT(std::fabs(f.lateral), 40.0f) << "back on its path";
    worstDrift = 0.0f;
    for (int i = 0; i < 100; ++i) {
        frame();
    }
    EXPECT_LT(worstDrift, 5.0f);
    EXPECT_TRUE(RaceLaps(1, 3, 900)) << "lap " << int(drone.lap);
}

TEST_F(DroneLapTest, SevenDronesFinishInProgressOrder)
{
    StartLoop(7, false);
    EXPECT_TRUE(RaceLaps(7, 3, 1200));
    const Vec3 moved = gCarState[0].position - grid_;
    // It settles onto its wheels; it does not roll off.
    EXPECT_LT(std::sqrt(Dot(moved, moved)), 10.0f) << "the local car stays on the grid";
    EXPECT_EQ(gCarState[0].solid, 0);
    for (int slot = 1; slot <= 7; ++slot) {
        EXPECT_EQ(gCarState[slot].lap, 3) << slot;
        EXPECT_NE(gCarView[slot].finish_pending, 0) << slot;
    }
    // Places follow progress among the cars still racing.
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            if (gCarView[a].place < gCarView[b].place) {
                EXPECT_GE(gCarView[a].progress, gCarView[b].progress) << a << " " << b;
            }
        }
    }
}

} // namespace
} // namespace cvn
