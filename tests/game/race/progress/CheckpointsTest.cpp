#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/TrackLoad.h"
#include "game/race/link/LinkItems.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace cvn {
namespace {

using fixtures::FromRenderAxes;
using fixtures::TrackBuilder;
using fixtures::TrackPoint;

// Track index 1's checkpoints (render axes), the start line first.
std::vector<TrackPoint> Track1Checkpoints()
{
    return {FromRenderAxes(-420, 0, -300),  FromRenderAxes(1140, 143, 2240),
            FromRenderAxes(720, 0, 4320),   FromRenderAxes(-3183, 50, 2899),
            FromRenderAxes(-5605, 1, 1690), FromRenderAxes(-4176, 0, -197)};
}

class CheckpointsTest : public test::RaceTest
{
protected:
    // Checkpoints and lap state of a track without a road: every checkpoint
    // sits on section 0 at the origin, crossed along +z.
    void SetUpTrack(std::int16_t track, int laps, int difficulty)
    {
        gTrackIndex = track;
        gTrackLaps[static_cast<std::size_t>(track)] = static_cast<std::uint8_t>(laps);
        gTrackDifficulty[static_cast<std::size_t>(track)] = static_cast<std::uint8_t>(difficulty);
        InitCheckpoints();
        ResetLapState();
    }

    // A car of the active list at slot (local car for slot 0, else a drone
    // simulated here, or a remote human).
    CarState& AddCar(std::int16_t slot, std::int16_t driver, bool here = true)
    {
        CarState& car = gCarState[slot];
        car.slot = slot;
        car.live = 1;
        car.driver = driver;
        car.drone_here = static_cast<std::int16_t>(here && slot != gLocalSlot ? 1 : 0);
        car.place_state = -1;
        car.next_checkpoint = 1;
        gCarState[gCarCount].active_car = slot;
        ++gCarCount;
        return car;
    }

    test::RaceClock clock_;
};

TEST_F(CheckpointsTest, TimeBudgetFollowsDifficulty)
{
    SetUpTrack(0, 3, 0);
    EXPECT_EQ(gCheckpointCount, 6u);
    EXPECT_EQ(gTimeBudget, 223000u); // 213,000 of bonuses - 60,000 + 70,000
    SetUpTrack(0, 3, 7);
    EXPECT_EQ(gTimeBudget, 158000u); // the last allowance is 5,000
    EXPECT_FLOAT_EQ(CurrentTrackTiming().time_ms[7], 5000.0f);

    // The scaled bonuses of a whole race add up to the budget.
    const Checkpoint* c = TrackCheckpoints().records;
    const float scale = 158000.0f / 213000.0f;
    EXPECT_NEAR(c[1].bonus_first_ms, 20000.0f * scale, 0.01f);
    float paid = 0.0f;
    for (int k = 1; k < 4; ++k) {
        paid += c[k].bonus_first_ms;
    }
    paid += c[4].bonus_first_ms;
    for (int lap = 1; lap < 3; ++lap) {
        for (int k : {5, 2, 3, 4}) {
            paid += c[k].bonus_later_ms;
        }
    }
    EXPECT_NEAR(paid, 158000.0f, 1.0f);
}

TEST_F(CheckpointsTest, LapsByTrackAndTournament)
{
    SetUpTrack(3, 3, 0);
    EXPECT_EQ(CurrentTrackTiming().laps, 4); // track 3 races one lap more
    ShowLapStatus(2, 4);
    EXPECT_EQ(gHudLaps, 3); // and shows the configured laps
    ASSERT_EQ(GetRaceFrontendRecord().finish_flags.size(), 1u);
    EXPECT_EQ(GetRaceFrontendRecord().finish_flags[0].hidden, 1);
    ShowLapStatus(2, 2);
    EXPECT_EQ(gHudLaps, 2); // the flag went with the first banner

    SetNodeTournament(gLocalSlot, true);
    GetRaceFrontendRecord().laps_option = 5;
    SetUpTrack(0, 3, 0);
    EXPECT_EQ(CurrentTrackTiming().laps, 5);
    GetRaceFrontendRecord().laps_option = 0;
    SetUpTrack(0, 2, 0);
    EXPECT_EQ(CurrentTrackTiming().laps, 2);
}

// The running game installs the front end's hooks: each call reaches its hook
// and nothing is recorded, so a long session grows nothing.
int gHookedCalls = 0;

TEST_F(CheckpointsTest, InstalledHooksTakeTheCallsAndNothingIsRecorded)
{
    gHookedCalls = 0;
    SetRaceFrontendHooks({[] { return 0; }, [] { ++gHookedCalls; },
                          [](const float*, std::uint8_t) { ++gHookedCalls; },
                          [](std::int32_t) { ++gHookedCalls; },
                          [](int) {
                              ++gHookedCalls;
                          }});
    for (int race = 0; race < 100; ++race) {
        ShowCheckpointTime();
        SetFinishFlagMarker({}, 0);
        ShowTimeExtension(3000);
        ShowGameOverScreen(1);
    }
    EXPECT_EQ(gHookedCalls, 400);
    const RaceFrontendRecord& record = GetRaceFrontendRecord();
    EXPECT_EQ(record.checkpoint_times, 0);
    EXPECT_TRUE(record.finish_flags.empty());
    EXPECT_TRUE(record.time_extensions.empty());
    EXPECT_TRUE(record.game_over_screens.empty());
}

TEST_F(CheckpointsTest, RoadSectionStepsWrapAtTheLoopSection)
{
    struct Case
    {
        SectionRange range;
        std::int16_t s;
        std::int16_t dir;
        std::int16_t next;
        std::int16_t prev;
    };
    constexpr SectionRange kLoopAtFirst{10, 20, 10};
    constexpr SectionRange kLoopInside{10, 20, 14};
    const Case cases[] = {
        {kLoopAtFirst, 15, 1, 16, 14},
        {kLoopAtFirst, 20, 1, 10, 19},
        {kLoopAtFirst, 10, 1, 11, 20},
        {kLoopAtFirst, 15, -1, 14, 16},
        {kLoopAtFirst, 10, -1, 20, 11}, // before the first: the last, as the loop is the first
        {kLoopAtFirst, 20, -1, 19, 20},
        {kLoopAtFirst, 5, 1, 11, 20}, // clamped into the range first
        {kLoopAtFirst, 25, 1, 10, 19},
        {kLoopAtFirst, 15, 0, 15, 15},
        {kLoopInside, 20, 1, 14, 19},
        {kLoopInside, 14, 1, 15, 20},
        {kLoopInside, 10, 1, 11, 10},
        {kLoopInside, 10, -1, 14, 11},
        {kLoopInside, 14, -1, 13, 10},
        {kLoopInside, 20, -1, 19, 20},
    };
    for (const Case& c : cases) {
        gSectionRange = c.range;
        EXPECT_EQ(NextRoadSection(c.s, c.dir), c.next)
            << "loop " << c.range.loop << " s " << c.s << " dir " << c.dir;
        EXPECT_EQ(PrevRoadSection(c.s, c.dir), c.prev)
            << "loop " << c.range.loop << " s " << c.s << " dir " << c.dir;
    }
}

TEST_F(CheckpointsTest, TrackZeroLoopsFromCheckpointTwoWithSounds)
{
    test::SoundWordRecorder sound;
    gSoundEnabled = 1;
    SetUpTrack(0, 4, 0);
    CarState& car = AddCar(0, 2);
    std::vector<std::pair<int, int>> seen;
    for (int n = 0; n < 20; ++n) {
        PassCheckpoint(car);
        seen.emplace_back(car.checkpoint, car.lap);
    }
    const std::vector<std::pair<int, int>> expected = {
        {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {2, 2},
        {3, 2}, {4, 3}, {5, 3}, {2, 3}, {3, 3}, {4, 4}, {5, 4}, {2, 4}, {3, 4}, {4, 5}};
    EXPECT_EQ(seen, expected);
    const std::set<std::uint16_t> lapWords = {0x80a2, 0x80a3, 0x80a4, 0x803c};
    std::vector<std::uint16_t> laps;
    for (std::uint16_t w : sound.Words()) {
        if (lapWords.count(w) != 0) {
            laps.push_back(w);
        }
    }
    EXPECT_EQ(laps, (std::vector<std::uint16_t>{0x80a4, 0x80a3, 0x80a2, 0x803c}));
    EXPECT_EQ(GetRaceFrontendRecord().game_over_screens, std::vector<int>{1});
    EXPECT_EQ(GetRaceFrontendRecord().checkpoint_times, 20);
}

TEST_F(CheckpointsTest, FinalStretchAndFinishTimeInsideTheFrame)
{
    SetUpTrack(0, 3, 0);
    CarState& car = AddCar(0, 2);
    RestartTimer();
    clock_.AdvanceMs(10000);
    car.lap = 2;
    car.next_checkpoint = 3;
    PassCheckpoint(car);
    EXPECT_EQ(gFinalStretch, 1);
    // 5 ft past the plane at 100 ft/s: the finish was 50 ms ago.
    gCarView[0].position = TrackCheckpoint(4).position + Vec3{0, 0, 5};
    gCarView[0].velocity = {0, 0, 100};
    PassCheckpoint(car);
    EXPECT_EQ(gFinalStretch, 0);
    EXPECT_EQ(car.lap, 3);
    EXPECT_EQ(gCarView[0].finish_pending, 9950);

    // Too slow across the plane: no correction.
    gCarView[0].finish_pending = 0;
    car.lap = 2;
    car.next_checkpoint = 4;
    gCarView[0].velocity = {0, 0, 0.5f};
    PassCheckpoint(car);
    EXPECT_EQ(gCarView[0].finish_pending, 10000);

    // The finish is sent until its event comes back.
    test::LinkBus bus;
    test::StartLink(gLocalSlot);
    DetectCheckpointCrossings();
    const auto finishes = bus.SentEvents(kCarFinishedEvent);
    ASSERT_FALSE(finishes.empty());
    ASSERT_EQ(finishes.back().Items().size(), 4u);
    EXPECT_EQ(finishes.back().Items()[2].value, 10000);
    EXPECT_EQ(finishes.back().Items()[3].key, 11u);
}

TEST_F(CheckpointsTest, BonusesPaidOnceWithPickupsTakenOff)
{
    SetUpTrack(1, 3, 0);
    AddCar(0, 2);
    AddCar(1, 2, false); // a second human on another cabinet
    SetTimer(60000);
    const auto bonus = [](int k) {
        return static_cast<std::int32_t>(TrackCheckpoint(k).bonus_first_ms);
    };
    gCarView[0].checkpoint = 1;
    AddCheckpointBonus();
    EXPECT_EQ(gTimerDuration, 60000 + bonus(1));
    EXPECT_EQ(GetRaceFrontendRecord().time_extensions, std::vector<std::int32_t>{3000});
    // The second human reaches the same checkpoint later: nothing more.
    gCarView[1].checkpoint = 1;
    AddCheckpointBonus();
    EXPECT_EQ(gTimerDuration, 60000 + bonus(1));
    EXPECT_EQ(gCarState[1].checkpoint, 1); // taken from its published record
    EXPECT_EQ(gCarState[1].next_checkpoint, 2);

    // A pickup worth more than checkpoint 2's bonus: 2 pays nothing, 3 less.
    const std::uint32_t pickup = static_cast<std::uint32_t>(bonus(2)) + 1000u;
    gBonusLeader.advance = pickup;
    gCarView[0].checkpoint = 2;
    AddCheckpointBonus();
    EXPECT_EQ(gTimerDuration, 60000 + bonus(1));
    EXPECT_EQ(gBonusLeader.advance, 1000u);
    gCarView[0].checkpoint = 3;
    AddCheckpointBonus();
    EXPECT_EQ(gTimerDuration, 60000 + bonus(1) + bonus(3) - 1000);
    EXPECT_EQ(GetRaceFrontendRecord().time_extensions.size(), 2u);
}

TEST_F(CheckpointsTest, OnlyLiveCarsPassCheckpoints)
{
    SetUpTrack(0, 3, 0);
    CarState& car = AddCar(0, 2);
    // The attract race's local car is not live and sits at the origin, on the
    // checkpoint: it must never pass it.
    car.live = 0;
    car.next_checkpoint = 1;
    gCarView[0].position = TrackCheckpoint(1).position + Vec3{0, 0, 1};
    DetectCheckpointCrossings();
    EXPECT_EQ(car.checkpoint, 0);
    car.live = 1;
    DetectCheckpointCrossings();
    EXPECT_EQ(car.checkpoint, 1);
}

TEST_F(CheckpointsTest, LeadAnnouncement)
{
    test::SoundWordRecorder sound;
    gSoundEnabled = 1;
    SetUpTrack(0, 3, 0);
    AddCar(0, 2);
    gViewedSlot = 0;
    ResetCheckpointTimer();
    DetectCheckpointCrossings();
    clock_.AdvanceMs(3001);
    DetectCheckpointCrossings();
    DetectCheckpointCrossings();
    EXPECT_EQ(sound.Words(), (std::vector<std::uint16_t>{0x8088, 0x8089}));
}

class CheckpointRoadTest : public CheckpointsTest
{
protected:
    void LoadTrack1(bool mirrored)
    {
        TrackBuilder track;
        track.Loop(Track1Checkpoints(), {.width = 80, .section_length = 150});
        gTrackMirrored = mirrored ? 1 : 0;
        LoadRoad(mirrored ? track.Mirrored() : track);
        SetUpTrack(1, 3, 0);
    }

    // The section nearest each checkpoint position.
    std::vector<std::int16_t> Sections()
    {
        std::vector<std::int16_t> sections;
        for (int k = 0; k < 6; ++k) {
            sections.push_back(TrackCheckpoint(k).section);
        }
        return sections;
    }
};

TEST_F(CheckpointRoadTest, SnapsAndBuildsTheRoute)
{
    LoadTrack1(false);
    const std::vector<std::int16_t> sections = Sections();
    EXPECT_TRUE(std::is_sorted(sections.begin(), sections.end()));
    EXPECT_EQ(TrackCheckpoints().direction, 1);
    for (int k = 0; k < 6; ++k) {
        const Checkpoint& c = TrackCheckpoint(k);
        const TrackPoint p = Track1Checkpoints()[static_cast<std::size_t>(k)];
        // Within a section of the defined point (render x = sim y, z = sim x).
        EXPECT_NEAR(c.position.x, p.y, 160.0) << k;
        EXPECT_NEAR(c.position.z, p.x, 160.0) << k;
        // The crossing plane faces along the road: a unit vector, across at right angles.
        EXPECT_NEAR(c.frame[6] * c.frame[6] + c.frame[8] * c.frame[8], 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(c.frame[0], c.frame[8]);
        EXPECT_FLOAT_EQ(c.frame[2], -c.frame[6]);
    }
    // The route starts two sections before the start, runs once round and
    // ends at the second visit of checkpoint 2.
    const RaceRoute& r = gRaceRoute;
    EXPECT_EQ(r.checkpoint_entry[0], 2);
    EXPECT_EQ(r.section[2], sections[0]);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(r.section[r.checkpoint_entry[k]], sections[static_cast<std::size_t>(k % 6)]) << k;
    }
    EXPECT_EQ(r.length, r.checkpoint_entry[8] + 1);
    const auto n = static_cast<int>(gRoadSections.size());
    EXPECT_EQ(r.checkpoint_entry[6] - r.checkpoint_entry[0], n);
    EXPECT_TRUE(std::is_sorted(r.distance, r.distance + r.length));
    EXPECT_GT(r.distance[r.checkpoint_entry[6]] - r.distance[r.checkpoint_entry[0]], 100 * n);
}

TEST_F(CheckpointRoadTest, MirroredTrackSnapsTheSameSections)
{
    LoadTrack1(false);
    const std::vector<std::int16_t> plain = Sections();
    LoadTrack1(true);
    EXPECT_EQ(Sections(), plain);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(TrackCheckpoint(k).position.x,
                    -Track1Checkpoints()[static_cast<std::size_t>(k)].y, 160.0);
    }
}

} // namespace
} // namespace cvn
