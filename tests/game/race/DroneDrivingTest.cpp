#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "fixtures/DroneWeightsWriter.h"
#include "game/race/Checkpoints.h"
#include "game/race/DroneDriving.h"
#include "game/race/DronePathFile.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceState.h"
#include "game/race/SimTick.h"
#include "game/race/TrackLoad.h"
#include "game/race/Tyres.h"
#include "input/CabinetInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ios>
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
