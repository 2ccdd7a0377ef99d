// The game's sound driver, from hand-filled car records to the sound words it
// sends.
#include "game/race/sound/GameSoundDriver.h"
#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/TrackLoad.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/sound/SoundDriverState.h"
#include "game/race/visuals/GameCameras.h"

#include "RaceTestSupport.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace cvn {
namespace {

using Words = std::vector<std::uint16_t>;
using Commands = std::vector<Words>;

// Car keys 0..7, source keys 8..27, loop keys 28..36 (twins from 32).
constexpr std::uint16_t kSourceKey0 = 8;
constexpr std::uint16_t kLoopKey0 = 28;
constexpr std::uint16_t kTwinKey0 = 32;
constexpr std::uint16_t kLoopWords[4] = {0x8073, 0x8074, 0x806c, 0x8072};
constexpr std::uint16_t kTwinWords[4] = {0x806f, 0x8070, 0x806e, 0x8071};

Words Loop(int loop, std::uint16_t pitch, std::uint16_t level)
{
    return {kLoopWords[loop], static_cast<std::uint16_t>((kLoopKey0 + loop) * 128), pitch, level};
}

Words Twin(int twin, std::uint16_t pitch, std::uint16_t level)
{
    return {kTwinWords[twin], static_cast<std::uint16_t>((kTwinKey0 + twin) * 128), pitch, level};
}

Words StopKey(std::uint16_t key)
{
    return {0x801b, static_cast<std::uint16_t>(key * 128)};
}

Words StopLoop(int loop)
{
    return StopKey(kLoopKey0 + loop);
}

Words StopTwin(int twin)
{
    return StopKey(kTwinKey0 + twin);
}

class GameSoundDriver : public testing::Test
{
protected:
    GameSoundDriver()
    {
        test::ResetRaceModules();
        gSoundEnabled = 1;
        AssignCarSoundKeys();
        AssignLoopSoundKeys();
        gViewedSlot = 0;
        for (int slot = 0; slot < kCarSlots; ++slot) {
            gCarState[slot].place_state = -1;
        }
        ResetSoundDriver();
    }
    ~GameSoundDriver() override { test::ResetRaceModules(); }

    // Only these tasks are due in the next updates (fewer than 16 of them).
    static void OnlyDue(std::initializer_list<SoundTask> tasks)
    {
        ScheduleSoundUpdates(0);
        SoundSchedule& s = gSoundDriver.schedule;
        s.accumulator.fill(0xFFFFFFFF);
        s.increment.fill(0);
        for (SoundTask task : tasks) {
            s.accumulator[static_cast<std::size_t>(task)] = 0;
        }
    }
    // One driver update 10 ms after the last.
    void Update(bool racing = true, bool skip = false)
    {
        clock.AdvanceMs(10);
        UpdateSounds(racing, skip);
    }
    // The car in slot at this render-axes position.
    static void PlaceCar(int slot, const Vec3& render)
    {
        gCarState[slot].render_pos = RenderToSim(render);
        gCarView[slot].position = render;
    }

    test::RaceClock clock;
    test::SoundWordRecorder sound;
};

TEST_F(GameSoundDriver, SquealGradesTheSlipOfEachGroup)
{
    struct Case
    {
        int group;
        float forces[4];
        bool lateral;
        std::uint16_t pitch;
        std::uint16_t level;
        std::uint32_t bits;
    };
    // Group 0 slips on the lateral force of wheels 1 and 3, group 1 of wheels 0
    // and 2, group 2 on the longitudinal force of wheels 0 and 1, group 3 on the
    // sum of wheels 2 and 3 (whose thresholds descend).
    const Case cases[] = {
        {0, {0, -2600, 0, 0}, true, 1240, 253, 0x20202},
        {0, {0, 0, 0, 9000}, true, 1240, 253, 0x20202},
        {0, {0, 2000, 0, 0}, true, 1057, 148, 0},
        {1, {1500, 0, 0, 0}, true, 800, 1, 0},
        {2, {0, 1000, 0, 0}, false, 947, 70, 0},
        {3, {0, 0, 1200, -1200}, false, 1140, 253, 0x30600},
        {3, {0, 0, 0, 5000}, false, 1140, 253, 0x30600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " case " << (&c - cases));
        ResetGameSoundDriver();
        CarState& car = gCarState[0];
        car.state_bits = 0;
        for (int w = 0; w < 4; ++w) {
            car.wheels[w].lateral_force = c.lateral ? c.forces[w] : 0.0f;
            car.wheels[w].long_force = c.lateral ? 0.0f : c.forces[w];
        }
        UpdateSurfaceSoundFlags(0);
        EXPECT_EQ(sound.Take(), Commands{Loop(c.group, c.pitch, c.level)});
        EXPECT_EQ(car.state_bits, c.bits);
    }
}

TEST_F(GameSoundDriver, SlipBelowTheFirstThresholdOrWrappedTo16BitsIsSilent)
{
    CarState& car = gCarState[0];
    car.wheels[3].long_force = 2399.0f;               // group 3's first threshold is 2400
    car.wheels[1].lateral_force = 65536.0f + 1000.0f; // reads as 1000
    UpdateSurfaceSoundFlags(0);
    EXPECT_EQ(sound.Take(), Commands{});
    EXPECT_EQ(car.state_bits, 0u);
}

TEST_F(GameSoundDriver, AFadingSquealStepsDownAndTakesItsSmokeFromTheLevelBefore)
{
    CarState& car = gCarState[0];
    car.wheels[1].lateral_force = 2600.0f;
    UpdateSurfaceSoundFlags(0);
    sound.Take();
    car.wheels[1].lateral_force = 0.0f;
    Commands expected;
    std::vector<std::uint32_t> bits;
    for (int i = 0; i < 8; ++i) {
        UpdateSurfaceSoundFlags(0);
        bits.push_back(car.state_bits);
    }
    // 253 fades by 32 to 29; at 29 the squeal ends and its loop stops.
    EXPECT_EQ(sound.Take(), (Commands{Loop(0, 1240, 221), Loop(0, 1240, 189), Loop(0, 1240, 157),
                                      Loop(0, 1240, 125), Loop(0, 1240, 93), Loop(0, 1240, 61),
                                      Loop(0, 1240, 29), StopLoop(0)}));
    EXPECT_EQ(bits, (std::vector<std::uint32_t>{0x20202, 0x202, 0x202, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(gSoundDriver.squeal[0][0].active);
}

TEST_F(GameSoundDriver, ADroneGetsSmokeBitsButNoSound)
{
    gViewedSlot = 0;
    CarState& drone = gCarState[3];
    drone.wheels[2].lateral_force = 2600.0f;
    UpdateSurfaceSoundFlags(3);
    EXPECT_EQ(drone.state_bits, 0x10404u);
    EXPECT_EQ(sound.Take(), Commands{});
    // Rough ground at speed smokes all four wheels and ends the squeals.
    drone.surface_class[0] = 2;
    drone.speedo = 30.0f;
    UpdateSurfaceSoundFlags(3);
    EXPECT_EQ(drone.state_bits, 0xF0000u | 0x10404u);
    EXPECT_FALSE(gSoundDriver.squeal[3][1].active);
    drone.speedo = 5.0f;
    UpdateSurfaceSoundFlags(3);
    EXPECT_EQ(drone.state_bits, 0u);
}

TEST_F(GameSoundDriver, TyreLoopsFollowTheSurfaceUnderTheRightWheels)
{
    CarState& car = gCarState[0];
    car.speedo = 300.0f;
    gViewedSpeedSq = 100000; // >> 10 = 97, >> 8 = 390
    const Words wind = Twin(2, 1024, 97);
    const Commands squealsOff = {StopLoop(0), StopLoop(1), StopLoop(2), StopLoop(3)};
    auto with = [](Commands a, const Commands& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), (Commands{wind, Twin(0, 300, 255)}));

    car.surface_class[2] = 1;
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), with({wind, StopTwin(0), Twin(1, 600, 255)}, squealsOff));

    car.surface_class[2] = 2;
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), with({wind, StopTwin(1), {0x8096}, Twin(3, 300, 255)}, squealsOff));
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), with({wind, Twin(3, 300, 255)}, squealsOff));

    car.surface_class[0] = 6;
    car.surface_class[2] = 6;
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), with({StopTwin(3), wind}, squealsOff));

    // Back on the road, rolling slowly backwards: no wind, the lowest pitch.
    car.surface_class[0] = 0;
    car.surface_class[2] = 0;
    car.speedo = -20.0f;
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take(), (Commands{StopTwin(2), Twin(0, 256, 255)}));

    gLaunchState = 1;
    UpdateTyreSounds(true, true);
    EXPECT_EQ(sound.Take(), Commands{});
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take().front(), Words{0x8086});
    EXPECT_EQ(gLaunchState, 2);
    gLaunchState = 3;
    UpdateTyreSounds(true, false);
    EXPECT_EQ(sound.Take().front(), Words{0x8087});
    EXPECT_EQ(gLaunchState, 0);

    // A crash (or the end of racing) stops every tyre loop.
    car.crashed = 1;
    UpdateTyreSounds(true, true);
    EXPECT_EQ(sound.Take(), with({StopTwin(1), StopTwin(0), StopTwin(3), StopTwin(2)}, squealsOff));
}

TEST_F(GameSoundDriver, TheSchedulerRunsEachTaskOnItsOwnSlice)
{
    ScheduleSoundUpdates(0);
    std::string pattern[kSoundTaskCount];
    for (int update = 0; update < 20; ++update) {
        ScheduleSoundUpdates(2);
        for (std::size_t task = 0; task < kSoundTaskCount; ++task) {
            pattern[task] += gSoundDriver.schedule.due[task] ? 'X' : '.';
        }
        ScheduleSoundUpdates(1);
    }
    // The phase moves 256 per update against the accumulators: the engine and
    // impacts first at 1792 > 0x618, the listener at 2048 > 0x750; the
    // adaptation from the 17th update on gives the engine 65536 / floor(0.67 e).
    EXPECT_EQ(pattern[0], "......X.....X.....X.");
    EXPECT_EQ(pattern[1], "..................X.");
    EXPECT_EQ(pattern[2], "......X.....X.....X.");
    EXPECT_EQ(pattern[3], ".......X......X.....");
    EXPECT_EQ(pattern[4], ".......X......X.....");
    EXPECT_EQ(pattern[5], "....................");
    EXPECT_EQ(gSoundDriver.schedule.increment[0], 65536u / 45);
    EXPECT_EQ(gSoundDriver.schedule.adaptation, 68);
}

TEST_F(GameSoundDriver, TheAdaptationShortensTheSlicesAndTheWrapReloads)
{
    ScheduleSoundUpdates(0);
    struct Step
    {
        int updates;
        std::uint32_t increments[kSoundTaskCount];
    };
    // After 16 counted updates each raises the counter from 64: e = 100 after
    // 52, 384 after 336, 1118 after 1070, 2048 (its top) from 2000 on.
    const Step steps[] = {
        {52, {65536 / 67, 65536 / 23, 65536 / 66, 65536 / 55, 65536 / 55, 65536 / 2}},
        {336, {65536 / 257, 65536 / 88, 65536 / 253, 65536 / 211, 65536 / 211, 65536 / 7}},
        {1070, {65536 / 256, 65536 / 257, 65536 / 256, 65536 / 256, 65536 / 256, 65536 / 22}},
        {2100, {65536 / 256, 65536 / 256, 65536 / 256, 65536 / 256, 65536 / 256, 65536 / 40}},
    };
    int done = 0;
    for (const Step& step : steps) {
        for (; done < step.updates; ++done) {
            ScheduleSoundUpdates(2);
            if (gSoundDriver.schedule.phase == 0) {
                // The phase just wrapped from 0xFF00: every accumulator was reloaded
                // before the comparison, and nothing is due at phase 0.
                for (std::size_t t = 0; t < kSoundTaskCount; ++t) {
                    EXPECT_FALSE(gSoundDriver.schedule.due[t]);
                    EXPECT_EQ(gSoundDriver.schedule.accumulator[t],
                              gSoundDriver.schedule.increment[t]);
                }
            }
            ScheduleSoundUpdates(1);
        }
        SCOPED_TRACE(step.updates);
        for (std::size_t t = 0; t < kSoundTaskCount; ++t) {
            EXPECT_EQ(gSoundDriver.schedule.increment[t], step.increments[t]) << "task " << t;
        }
    }
    EXPECT_EQ(gSoundDriver.schedule.adaptation, 2048);
}

TEST_F(GameSoundDriver, TheTwoNearestCarsSoundAndOneThatDropsOutIsStopped)
{
    gCarCount = 4;
    for (int slot = 0; slot < 4; ++slot) {
        gCarState[slot].live = 1;
        gCarState[slot].tach = static_cast<std::int16_t>(1000 * slot);
    }
    PlaceCar(0, {0, 0, 0});
    PlaceCar(1, {100, 0, 0});
    PlaceCar(2, {0, 5, -100});
    PlaceCar(3, {30, 0, 40});
    gCarState[3].render_vel = {30, 40, 0};
    gCarState[3].engine_torque = -75.9f;
    OnlyDue({SoundTask::OtherCars});
    Update();
    Commands sent = sound.Take();
    ASSERT_EQ(sent.size(), 2u);
    // Car 3 (50 ft) first, then car 1 and 2 tie at 100 ft: slot order.
    // x 30 ft = 3840 x 3 / 10 = 1152 = 9 x 128; z 40 ft = 6.5 x 128 x 3 / 10 x 128.
    // Speed: int(0.64 x 30, 0.64 x 40) = (19, 25) -> IntSqrt(986) = 31 -> 31 x 447 / 120 = 115;
    // heading: the angle of (102, 76), 6678, >> 7.
    EXPECT_EQ(sent[0], (Words{0x8031, 3000, static_cast<std::uint16_t>(-75 & 0x7FFF), 3 * 128 + 80,
                              9, 12, 0, 115, 52}));
    EXPECT_EQ(sent[1][3], 1 * 128 + 80);

    gCarState[3].crashed = 1;
    Update();
    sent = sound.Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], StopKey(3));
    EXPECT_EQ(sent[1][3], 1 * 128 + 80);
    EXPECT_EQ(sent[2][3], 2 * 128 + 80);

    // Out of range (128000 units on one axis), out of the race or placed: none.
    PlaceCar(1, {1000, 0, 0});
    gCarView[2].out_of_race = 1;
    Update();
    EXPECT_EQ(sound.Take(), (Commands{StopKey(1), StopKey(2)}));
    gCarView[2].out_of_race = 0;
    Update();
    EXPECT_EQ(sound.Take().size(), 1u);
    Update(false);
    EXPECT_EQ(sound.Take(), Commands{StopKey(2)});
}

TEST_F(GameSoundDriver, WheelAndBodyImpactsScrapesAndBumps)
{
    CarState& car = gCarState[0];
    // A wheel hit is collected for 100 ms, then latched and sounded once.
    car.contact_force[0] = {0, 0, -8000};
    CollectImpacts();
    clock.AdvanceMs(101);
    CollectImpacts();
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x8075, 0x40, 120}, {0x8082, 0x40, 150}}));

    // Within a second, rear wheels: both above half the largest -> the knock.
    car.contact_force[0] = {};
    car.contact_force[2] = {0, 0, -20000};
    car.contact_force[3] = {0, 0, -12000};
    CollectImpacts();
    clock.AdvanceMs(101);
    CollectImpacts();
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x8077, 0x100, 200}, {0x8082, 0x100, 200}}));
    // The wheels that sounded cool down until their force stays zero 501 ms.
    EXPECT_NE(gSoundDriver.impacts[2].time, 0);
    car.contact_force[2] = {};
    car.contact_force[3] = {};
    clock.AdvanceMs(501);
    CollectImpacts();
    EXPECT_EQ(gSoundDriver.impacts[2].time, 0);

    // A body hit from the right: direction flag 8.
    car.collision_force = {1000, 30000, 0};
    CollectImpacts();
    clock.AdvanceMs(101);
    CollectImpacts();
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x8077, 0x180, 190}, {0x8082, 0x180, 190}}));

    // Side scrape: both right wheels touching sideways above 20 ft/s.
    car.collision_force = {};
    car.speed = 30.0f;
    car.contact_force[0] = {0, 10, 0};
    car.contact_force[2] = {0, 10, 0};
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x8076, 128, 165}, {0x8082, 128, 165}}));
    clock.AdvanceMs(50);
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), Commands{});
    clock.AdvanceMs(51);
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x807D, 128, 165}}));
    car.contact_force[0] = {};
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x807E, 0, 0}}));
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), Commands{});
    // That test found no scrape but stamped its time: slowing down sends the
    // stop word once more.
    car.speed = 0.0f;
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x807E, 0, 0}}));

    // Bumps: a new level sounds once; a lower one is only taken over.
    car.bump_pan = 0x1C0;
    struct Bump
    {
        std::int32_t level;
        Commands words;
    };
    const Bump bumps[] = {
        {3, {{0x8079, 0x1C0, 140}, {0x8082, 0x1C0, 140}}},
        {3, {}},
        {2, {}},
        {0, {}},
        {2, {{0x8083}, {0x8082, 0x1C0, 140}}},
        {0, {}},
        {1, {{0x8078, 0x1C0, 255}}},
    };
    for (const Bump& b : bumps) {
        car.bump_level = b.level;
        UpdateImpactSounds(true);
        EXPECT_EQ(sound.Take(), b.words) << "level " << b.level;
        EXPECT_EQ(car.bump_heard, b.level);
    }
}

TEST_F(GameSoundDriver, ImpactsClearWhenTheCarCrashesOrTheRaceEnds)
{
    CarState& car = gCarState[0];
    car.speed = 30.0f;
    car.contact_force[1] = {0, 10, 0};
    car.contact_force[3] = {0, 10, 0};
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x8076, 384, 165}, {0x8082, 384, 165}}));
    car.contact_force[1] = {0, 10, -9000};
    CollectImpacts();
    car.crashed = 1;
    UpdateImpactSounds(true);
    EXPECT_EQ(sound.Take(), (Commands{{0x807E, 0, 0}}));
    EXPECT_EQ(gSoundDriver.impacts[1].magnitude, 0.0f);
    EXPECT_EQ(gSoundDriver.impacts[1].time, 0);
}

TEST_F(GameSoundDriver, AmbientSourcesStartInsideTheirRadiusAtMostTwoAtATime)
{
    gTrackIndex = 0;
    SetTimer(100000);
    clock.AdvanceMs(7001);
    OnlyDue({SoundTask::Ambient});
    // Track 0's row 2 (0x80F2) sits at (381, -149, -1632) with radius 110.
    PlaceCar(0, {381, -149, -1600});
    AddSoundSource(0x8066, {381, -149, -1600}, 400);
    AddSoundSource(0x8067, {300, -149, -1600}, 400);
    Update();
    // x 381 x 128 x 3 / 10 = 14630, z -1600 -> -61440.
    EXPECT_EQ(sound.Take(),
              (Commands{{0x80F2},
                        {0x8066, kSourceKey0 * 128 + 127, 114, static_cast<std::uint16_t>(-480)}}));
    EXPECT_EQ(gSoundDriver.active_sources, 2);
    Update();
    EXPECT_EQ(sound.Take(), Commands{});

    // Away from both: each stops; then the second source has room.
    PlaceCar(0, {300, -149, -2100});
    Update();
    EXPECT_EQ(sound.Take(), (Commands{{0x804E}, StopKey(kSourceKey0)}));
    PlaceCar(0, {300, -149, -1500});
    gFinalStretch = 1;
    Update();
    EXPECT_EQ(sound.Take(), Commands{});
    gFinalStretch = 0;
    Update();
    EXPECT_EQ(
        sound.Take(),
        (Commands{{0x8066, kSourceKey0 * 128 + 127, 114, static_cast<std::uint16_t>(-480)},
                  {0x8067, (kSourceKey0 + 1) * 128 + 127, 90, static_cast<std::uint16_t>(-480)}}));
    gTimeUp = 1;
    Update();
    EXPECT_EQ(sound.Take(), (Commands{StopKey(kSourceKey0), StopKey(kSourceKey0 + 1)}));
}

TEST_F(GameSoundDriver, AmbientRowsAreMirroredWithTheTrack)
{
    gTrackIndex = 0;
    SetTimer(100000);
    clock.AdvanceMs(7001);
    gTrackMirrored = 1;
    OnlyDue({SoundTask::Ambient});
    PlaceCar(0, {381, -149, -1632});
    Update();
    EXPECT_EQ(sound.Take(), Commands{});
    PlaceCar(0, {-381, -149, -1632});
    Update();
    EXPECT_EQ(sound.Take(), Commands{{0x80F2}});
    // Not before the race has run 7001 ms.
    gTrackMirrored = 0;
    RestartTimer();
    PlaceCar(0, {381, -149, -1632});
    Update();
    EXPECT_EQ(sound.Take(), Commands{});
}

TEST_F(GameSoundDriver, RoadReverbLevelsFollowTheRoadAndSwapDrivingTheWrongWay)
{
    OnlyDue({SoundTask::Engine});
    gDemoRace = 1; // no engine words, only the reverb
    gRaceSoundsEnabled = 1;
    CarView& view = gCarView[0];
    struct Case
    {
        std::uint16_t flags;
        std::uint8_t wrongWay;
        Commands words;
    };
    const Case cases[] = {
        // 0x2000 with bits 8..9 = 1: (3 - 1) x 2730; 0x1000 with bits 6..7 = 2: 2730.
        {0x3180, 0, {{0x8038, 5460, 2730}}}, {0x31BF, 0, {}}, // only the low six bits changed
        {0x30C0, 1, {{0x8038, 0, 8190}}},    {0x2000, 0, {{0x8038, 8190, 0}}},
        {0x0000, 0, {{0x8038, 0, 0}}},
    };
    for (const Case& c : cases) {
        view.road_flags = c.flags;
        view.road_flags_top = static_cast<std::uint8_t>(c.flags >> 14);
        gWrongWayActive = c.wrongWay;
        Update();
        EXPECT_EQ(sound.Take(), c.words) << std::hex << c.flags;
    }
    // A car being placed resets the reverb when the road had its top flags.
    view.road_flags = 0xC000;
    view.road_flags_top = 3;
    Update();
    EXPECT_EQ(sound.Take(), (Commands{{0x8038, 0, 0}}));
    gCarState[0].place_state = 0;
    Update();
    EXPECT_EQ(sound.Take(), (Commands{{0x803B, 6}, {0x8038, 0, 0}}));
    Update();
    EXPECT_EQ(sound.Take(), Commands{});
}

TEST_F(GameSoundDriver, ObjectHitsPanByTheirDirectionFromTheCar)
{
    PlaceCar(0, {10, 0, 20});
    // Facing render +z: the third column ahead, the first to the side.
    float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(std::begin(orient), std::end(orient), gCarView[0].orient);
    struct Case
    {
        std::int16_t model;
        Vec3 at;
        Commands words;
    };
    const Case cases[] = {
        {452, {10, 0, 30}, {{0x807A, 0, 255}}},                               // ahead: flag 1
        {477, {10, 0, 10}, {{0x807B, 0x100, 255}}},                           // behind: flag 2
        {454, {20, 0, 20}, {{0x807C, 0x80, 255}}},                            // to one side: flag 4
        {465, {0, 0, 20}, {{0x80D2, 0x180, 255}}},                            // the other: flag 8
        {493, {20, 0, 30}, {{0x807F, 0, 255}}},                               // diagonal: no flag
        {468, {10.5f, 3, 20.5f}, {{0x8080, 0, 230}}},                         // within a foot
        {497, {10, 0, 30}, {{0x8081, 0, 230}}},       {453, {10, 0, 30}, {}}, // no hit class
    };
    for (const Case& c : cases) {
        PlayObjectHitSound(c.model, c.at, 0);
        EXPECT_EQ(sound.Take(), c.words) << c.model;
    }
    PlayObjectHitSound(452, {10, 0, 30}, 1);
    gDemoRace = 1;
    gRaceSoundsEnabled = 0;
    PlayObjectHitSound(452, {10, 0, 30}, 0);
    EXPECT_EQ(sound.Take(), Commands{});
}

TEST_F(GameSoundDriver, TheUpdatePlacesTheListenerAndSendsTheEngineEvery10Ms)
{
    CarState& car = gCarState[0];
    PlaceCar(0, {100, 2, -50});
    car.render_vel = {0, 10, 0};
    // Facing sim +y: heading 0x4000.
    car.render_orient[0] = 0;
    car.render_orient[3] = 1;
    car.speedo = -63.7f;
    car.engine_torque = 310.5f;
    gViewedTach = -12000;
    OnlyDue({SoundTask::Engine, SoundTask::Listener});
    Update();
    // 100 ft x 128 x 3 / 10 = 3840 = 30 x 128; -50 -> -1920 = -15 x 128.
    // Speed 63 x 447 / 120 = 234; both headings 0x4000 >> 7 = 128.
    EXPECT_EQ(sound.Take(),
              (Commands{{0x8033, 9000, 310},
                        {0x8019, 30, static_cast<std::uint16_t>(-15), 0, 234, 128, 128}}));
    clock.AdvanceMs(9);
    UpdateSounds(true, false);
    EXPECT_EQ(sound.Take(), Commands{});
    clock.AdvanceMs(1);
    gTimeUp = 1;
    gEngineSoundIndex = 1;
    UpdateSounds(true, false);
    EXPECT_EQ(sound.Take().front(), (Words{0x8035, 0, 0}));
    // Skipped: only the tyres may run (and here nothing is due for them).
    Update(true, true);
    EXPECT_EQ(sound.Take(), Commands{});
}

TEST_F(GameSoundDriver, TheAttractRaceHearsFromTheCameraAndEveryCarMayBeNear)
{
    gDemoRace = 1;
    gRaceSoundsEnabled = 1;
    ResetSoundDriver();
    for (int slot = 0; slot < 6; ++slot) {
        gCarState[slot].live = 1;
        PlaceCar(slot, {static_cast<float>(10 * slot), 0, 0});
    }
    gDemoListenerEye = {100, 7, -50};
    OnlyDue({SoundTask::OtherCars, SoundTask::Listener});
    Update();
    const Commands sent = sound.Take();
    ASSERT_EQ(sent.size(), 5u);
    // The four nearest to the camera (the viewed car too), farthest last.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i][3], (5 - i) * 128 + 80) << i;
    }
    EXPECT_EQ(sent[4], (Words{0x8019, 30, static_cast<std::uint16_t>(-15), 0, 0, 0, 0}));
}

TEST_F(GameSoundDriver, EngineStartAndStopAndTheAttractBudget)
{
    StartEngineSounds();
    StopCarEngineSounds();
    EXPECT_EQ(sound.Take(), (Commands{{0x8033, 250, 100}, {0x8022}}));
    ResetSoundDriver();
    EXPECT_EQ(gSoundDriver.other_car_budget, 2);
    gDemoRace = 1;
    StartEngineSounds();
    EXPECT_EQ(sound.Take(), Commands{});
    ResetSoundDriver();
    EXPECT_EQ(gSoundDriver.other_car_budget, 4);
}

} // namespace
} // namespace cvn
