// The race HUD's element animations frame by frame: read-out numbers, the
// track map, the wrong-way warning, the car lists, the radar dots, the
// shifter, the place lamp, the finish flag and the lap digits.
#include "FrontendHarness.h"
#include "HudTestScene.h"
#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/InputAction.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/hud/RaceHudGeometry.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/race/CrashWatch.h"
#include "game/race/TrackLoad.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cvn {
namespace {

// Indices of HUD elements for test::HudElement. A group takes consecutive indices: three speed
// digits from 12, eight markers from 0, eight dots from 17, three timer digits from 38, five
// checkpoint digits from 50, three wrong-way arrows after 55, and lap tens and units at 60 and 61.
constexpr int kMarker0 = 0;
constexpr int kNeedle = 11;
constexpr int kSpeed0 = 12;
constexpr int kMapHalf1 = 15;
constexpr int kMapHalf2 = 16;
constexpr int kDot0 = 17;
constexpr int kTraffic0 = 29;
constexpr int kShifter = 37;
constexpr int kTimer0 = 38;
constexpr int kPlace = 42;
constexpr int kTimeBot = 49;
constexpr int kCheckpoint0 = 50;
constexpr int kWrongWayText = 55;
constexpr int kBonus = 59;
constexpr int kLapTens = 60;
constexpr int kLapUnits = 61;
constexpr int kFlag = 62;
// The sound word the timer queues; it is compared with the words the harness records.
constexpr std::uint16_t kTick = 0x8085;

class HudAnimationsTest : public testing::Test
{
protected:
    // Each test starts in race mode, with sound on, the track map name reset, the HUD camera set
    // and 60 s on the timer.
    HudAnimationsTest()
    {
        gSoundEnabled = 1;
        SetGameMode(kModeRace);
        ResetTrackMapName();
        test::SetHudCamera();
        SetTimer(60000);
    }

    // Advances the harness clock first and then runs every element's animation once, so each call
    // is one HUD frame at the new time.
    void Frame(double ms = 16.0)
    {
        harness.Advance(ms);
        UpdateBlits();
    }

    // The digit each of count consecutive elements shows, starting at index first.
    static std::vector<int> Shown(int first, int count)
    {
        std::vector<int> digits;
        for (int i = first; i < first + count; ++i) {
            digits.push_back(test::ShownDigit(test::HudElement(i)));
        }
        return digits;
    }

    static std::vector<int> Hidden(int first, int count)
    {
        std::vector<int> hidden;
        for (int i = first; i < first + count; ++i) {
            hidden.push_back(test::HudElement(i).hidden);
        }
        return hidden;
    }

    // Returns the queued sound words and empties the queue, so the next call sees only words
    // queued after this one.
    std::vector<std::uint16_t> TakeWords()
    {
        std::vector<std::uint16_t> words = harness.sounds.Words();
        static_cast<void>(harness.sounds.Take());
        return words;
    }

    test::FrontendHarness harness{test::HudHarnessOptions()};
};

TEST_F(HudAnimationsTest, SpeedDigitsAndNeedle)
{
    test::PlaceHudCars({{0, 0, 0, 2, 0}});
    ShowRaceHud();
    struct Case
    {
        std::uint8_t metric;
        float speedo;
        std::int16_t display;
        std::vector<int> digits;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The speed is cut toward zero: 5.9 shows 5 and −42.7 shows −42, whose digits are 0, 4, 2. NaN
    // shows 0. 1.0e9 is held at 32767, and only its last three digits, 7, 6, 7, are shown.
    for (const Case& c : {Case{1, 100.0f, 161, {1, 6, 1}}, Case{0, 5.9f, 5, {0, 0, 5}},
                          Case{0, -42.7f, -42, {0, 4, 2}}, Case{0, nan, 0, {0, 0, 0}},
                          Case{1, 1.0e9f, 32767, {7, 6, 7}}}) {
        gMetric = c.metric;
        gCarView[0].speedo = c.speedo;
        Frame();
        EXPECT_EQ(gSpeedDisplay, c.display) << c.speedo;
        EXPECT_EQ(Shown(kSpeed0, 3), c.digits) << c.speedo;
    }
    EXPECT_FLOAT_EQ(test::HudElement(kSpeed0 + 2).x, 640.0f - 33.0f * 1.875f + 44.0f * 1.875f);

    struct Needle
    {
        std::int16_t tach;
        float x;
        float y;
    };
    // −7500 puts the needle at the same point as 7500, so only the size of the tach value moves
    // it.
    for (const Needle n : {Needle{0, 540.345f, 11.402f}, Needle{7500, 712.050f, 26.425f},
                           Needle{-7500, 712.050f, 26.425f}}) {
        gCarView[0].tach = n.tach;
        Frame();
        EXPECT_NEAR(test::HudElement(kNeedle).x, n.x, 0.001) << n.tach;
        EXPECT_NEAR(test::HudElement(kNeedle).y, n.y, 0.001) << n.tach;
    }
}

TEST_F(HudAnimationsTest, RemainingTimeBlinksTicksAndHoldsAtZero)
{
    test::PlaceHudCars({{0, 0, 0, 2, 0}});
    ShowRaceHud();
    // 5999 is 0x176F. Bit 8 is set there, so the three timer digits are hidden, and the new second
    // queues three ticks.
    SetTimer(5999);
    UpdateBlits();
    EXPECT_EQ(TakeWords(), (std::vector<std::uint16_t>{kTick, kTick, kTick}));
    EXPECT_EQ(Hidden(kTimer0, 3), (std::vector<int>{1, 1, 1})) << "5999 has bit 8 set";
    // 300 ms later the timer reads 5699 = 0x1643, with bit 8 clear. The digits show again and read
    // 5 seconds, and because the second is the same, no tick sounds.
    Frame(300);
    EXPECT_TRUE(TakeWords().empty()) << "same second";
    EXPECT_EQ(Hidden(kTimer0, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Shown(kTimer0, 3), (std::vector<int>{0, 0, 5}));
    // At 4899 a new second has started, so three more ticks are queued.
    Frame(800);
    EXPECT_EQ(TakeWords().size(), 3u);

    // Run out: the duration grows back to within a second and the digits stay 0.
    SetTimer(-1500);
    // −1500 plus 1000 gives −500, the first value within a second.
    UpdateBlits();
    EXPECT_EQ(gTimerDuration, -500);
    EXPECT_EQ(GetTimerRemaining(), -500);
    EXPECT_EQ(Hidden(kTimer0, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Shown(kTimer0, 3), (std::vector<int>{0, 0, 0}));

    // The attract race blinks without a sound.
    HideRaceHud();
    SetGameMode(kModeAttract);
    gDemoRace = 1;
    // Drops words queued while switching modes, so the empty check below sees only the timer's
    // words.
    static_cast<void>(TakeWords());
    ShowRaceHud();
    SetTimer(5999);
    UpdateBlits();
    EXPECT_TRUE(TakeWords().empty());
    EXPECT_EQ(Hidden(kTimer0, 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(HudAnimationsTest, CheckpointAndBonusFades)
{
    test::PlaceHudCars({{0, 0, 0, 2, 0}});
    ShowRaceHud();
    // 0x1000 has bit 7 clear, which keeps the bonus picture visible for the fade checks.
    SetTimer(0x1000);
    gCheckpointShowUntil = GameClockLow() + 500;
    gCheckpointDigits = {1, 2, 3, 4, 5};
    gBonusShowUntil = GameClockLow() + 1500;
    UpdateBlits();
    // Elements 49 to 54, the background and the five checkpoint digits, share one fade: 128 with
    // 500 ms left, where the bonus with 1500 ms left gets 213.
    for (int i = kTimeBot; i < kTimeBot + 6; ++i) {
        EXPECT_EQ(test::HudElement(i).fade, 128) << i;
        EXPECT_EQ(test::HudElement(i).hidden, 0) << i;
    }
    EXPECT_EQ(Shown(kCheckpoint0, 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(test::HudElement(kTimeBot).texture, "TIMEBOT");
    EXPECT_EQ(test::HudElement(kBonus).fade, 213);
    EXPECT_EQ(test::HudElement(kBonus).hidden, 0);

    // More than a second left: opaque; past the time: hidden.
    gCheckpointShowUntil = GameClockLow() + 2500;
    gBonusShowUntil = GameClockLow() + 2500;
    UpdateBlits();
    EXPECT_EQ(test::HudElement(kCheckpoint0).fade, 0);
    EXPECT_EQ(test::HudElement(kBonus).fade, 0);
    Frame(2501);
    EXPECT_EQ(test::HudElement(kCheckpoint0).hidden, 1);
    EXPECT_EQ(test::HudElement(kBonus).hidden, 1);

    // The bonus picture blinks on bit 7 of the remaining time.
    gBonusShowUntil = GameClockLow() + 2000;
    // 0x1080 sets bit 7, which hides the bonus.
    SetTimer(0x1080);
    UpdateBlits();
    EXPECT_EQ(test::HudElement(kBonus).hidden, 1);
}

TEST_F(HudAnimationsTest, TrackMapHalvesAndTransform)
{
    struct Case
    {
        std::int16_t track;
        std::uint8_t mirrored;
        float x1;
        bool second;
        float x2;
        float y2;
    };
    // A track with no second map half, track 1 here, hides it. With mirroring, track 0's first
    // half moves from 922.5 to 870, and track 2's two halves trade x positions.
    for (const Case c :
         {Case{0, 0, 922.5f, true, 1038.75f, 398.75f}, Case{0, 1, 870.0f, true, 978.75f, 398.75f},
          Case{1, 0, 875.625f, false, 0, 0}, Case{2, 0, 800.625f, true, 1040.625f, 158.75f},
          Case{2, 1, 860.625f, true, 800.625f, 158.75f}}) {
        HideRaceHud();
        gTrackIndex = c.track;
        gTrackMirrored = c.mirrored;
        ShowRaceHud();
        const Blit& first = test::HudElement(kMapHalf1);
        const Blit& second = test::HudElement(kMapHalf2);
        // Both halves ran once as the HUD was built.
        EXPECT_EQ(second.animation != nullptr, !c.second) << c.track;
        UpdateBlits();
        // Track indices start at 0 and texture names at 1; for example, track 2 uses TRACK3_1 and
        // TRACK3_2.
        const std::string name = "TRACK" + std::to_string(c.track + 1) + "_";
        EXPECT_EQ(first.texture, name + "1") << c.track;
        EXPECT_FLOAT_EQ(first.x, c.x1) << c.track << " " << int{c.mirrored};
        EXPECT_FLOAT_EQ(first.y, 158.75f) << c.track;
        EXPECT_EQ(first.mirror, c.mirrored);
        EXPECT_EQ(first.fade, 128);
        EXPECT_FLOAT_EQ(first.depth, 0.3f);
        EXPECT_EQ(first.animation, nullptr);
        EXPECT_EQ(second.hidden, c.second ? 0 : 1) << c.track;
        if (c.second) {
            EXPECT_EQ(second.texture, name + "2");
            EXPECT_FLOAT_EQ(second.x, c.x2) << c.track << " " << int{c.mirrored};
            EXPECT_FLOAT_EQ(second.y, c.y2) << c.track;
            EXPECT_EQ(second.animation, nullptr);
        } else {
            EXPECT_EQ(second.animation, nullptr) << "dropped on the next frame";
        }
        if (c.track == 0 && c.mirrored != 0) {
            EXPECT_NEAR(gTrackMapOffsetX, 1037.048, 0.002);
        }
    }
}

TEST_F(HudAnimationsTest, TrackOneMapPointsAndFlag)
{
    gTrackIndex = 1;
    ShowRaceHud();
    UpdateBlits();
    EXPECT_NEAR(gTrackMapOffsetX, 1062.353, 0.001);
    // The y offset takes the x scale (299.862 with the y scale).
    EXPECT_NEAR(gTrackMapOffsetY, 298.894, 0.001);
    const float origin[3] = {0, 0, 0};
    SetHudFinishFlagMarker(origin, 0);
    Frame();
    const Blit& flag = test::HudElement(kFlag);
    EXPECT_EQ(flag.hidden, 0);
    EXPECT_NEAR(flag.x, 1036.103, 0.001);
    EXPECT_NEAR(flag.y, 272.644, 0.001);
    // While the flag shows, the lap digits do not.
    EXPECT_EQ(test::HudElement(kLapTens).hidden, 1);
    EXPECT_EQ(test::HudElement(kLapUnits).hidden, 1);
}

TEST_F(HudAnimationsTest, FlagWavesEvery125MsAndLapDigitsTakeItsPlace)
{
    ShowRaceHud();
    gFinishFlagHidden = 0;
    gFinishFlagX = 300.0f;
    gFinishFlagY = 200.0f;
    // 125000 is a whole number of 125 ms steps, so the run starts at the start of a flag frame.
    harness.SetClock(1000 * 125);
    UpdateBlits();
    const int first = test::ShownCell(test::HudElement(kFlag), 15, 16);
    std::vector<int> steps;
    for (int i = 0; i < 14; ++i) {
        // Adding 5 keeps the difference non-negative before % 5, so each step counts the frames
        // the flag has moved past the first, over five frames.
        steps.push_back((test::ShownCell(test::HudElement(kFlag), 15, 16) - first + 5) % 5);
        Frame(50);
    }
    // 0, 50, 100 | 150, 200 | 250, 300, 350 | 400, 450 | 500, ... ms into the run.
    EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 0}));

    gFinishFlagHidden = 1;
    gHudLaps = 12;
    Frame();
    EXPECT_EQ(test::HudElement(kFlag).hidden, 1);
    EXPECT_EQ(Hidden(kLapTens, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(Shown(kLapTens, 2), (std::vector<int>{1, 2}));
    // The lap digits are placed from the flag's x and y. With 12 laps the tens digit shows 1 and
    // the units digit shows 2.
    EXPECT_FLOAT_EQ(test::HudElement(kLapTens).x, 300.0f + 6.0f * 1.875f - 12.0f * 1.875f);
    EXPECT_FLOAT_EQ(test::HudElement(kLapUnits).y, 200.0f - 8.0f * 1.875f);
    gHudLaps = 5;
    Frame();
    // With fewer than ten laps the tens digit is hidden.
    EXPECT_EQ(Hidden(kLapTens, 2), (std::vector<int>{1, 0}));
}

TEST_F(HudAnimationsTest, WrongWayWarning)
{
    test::PlaceHudCars({{0, 0, 0, 2, 0}});
    ShowRaceHud();
    struct Case
    {
        float angle;
        bool text;
        bool arrows;
        std::uint8_t mirror;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, 3 and −3 show the text; 2 shows the arrows, and −2 shows them mirrored; 1 and 0 show
    // neither.
    for (const Case c :
         {Case{nan, true, false, 0}, Case{3.0f, true, false, 0}, Case{-3.0f, true, false, 0},
          Case{2.0f, false, true, 0}, Case{-2.0f, false, true, 1}, Case{1.0f, false, false, 0},
          Case{0.0f, false, false, 0}}) {
        gWrongWayAngle = c.angle;
        Frame();
        EXPECT_EQ(test::HudElement(kWrongWayText).hidden, c.text ? 0 : 1) << c.angle;
        EXPECT_EQ(gWrongWayActive, c.text ? 1 : 0) << c.angle;
        const int arrows = c.arrows ? 0 : 1;
        EXPECT_EQ(Hidden(kWrongWayText + 1, 3), (std::vector<int>{arrows, arrows, arrows}))
            << c.angle;
        if (c.arrows) {
            EXPECT_EQ(test::HudElement(kWrongWayText + 1).mirror, c.mirror) << c.angle;
        }
        if (c.text) {
            EXPECT_EQ(test::HudElement(kWrongWayText).texture, "WRONGWAYTEXT");
            EXPECT_EQ(gHudMessageId, kHudMessageWrongWay);
            EXPECT_EQ(gWrongWayLamp, 1);
        }
    }
    // Hidden again: the lamp is put out.
    EXPECT_EQ(gWrongWayLamp, 0);
    EXPECT_EQ(LampBits.load() & 8u, 0u);

    // The lamp follows bit 8 of the clock; the text halves after 3.5 s.
    const std::int64_t start = harness.Now();
    gWrongWayAngle = 3.0f;
    // Finds the first clock value after start with bit 8 set, the phase in which the lamp is lit.
    std::int64_t lit = start + 1;
    while ((lit & 0x100) == 0) {
        ++lit;
    }
    harness.SetClock(lit);
    UpdateBlits();
    EXPECT_EQ(LampBits.load() & 8u, 8u);
    const Blit& text = test::HudElement(kWrongWayText);
    EXPECT_FLOAT_EQ(text.width, 256.0f * 1.875f);
    // At 3.5 s the text goes from 256 to 128 units wide and moves to the safe area's left side,
    // near the bottom.
    harness.SetClock(start + 3500);
    UpdateBlits();
    EXPECT_FLOAT_EQ(text.width, 128.0f * 1.875f);
    EXPECT_FLOAT_EQ(text.height, 32.0f * 1.875f);
    EXPECT_FLOAT_EQ(text.x, gScreenLayoutHud.safe_left);
    EXPECT_FLOAT_EQ(text.y, gScreenLayoutHud.safe_bottom + 32.0f * 1.875f - 64.0f * 1.875f);

    // Held back while the radio overlay shows.
    gRadioOverlayUntil = static_cast<std::uint32_t>(GameClockLow()) + 1000u;
    Frame();
    EXPECT_EQ(text.hidden, 1);
    Frame(1000);
    EXPECT_EQ(text.hidden, 0);
}

TEST_F(HudAnimationsTest, AttractRaceDotsShowEveryCarOnceViewedLast)
{
    SetGameMode(kModeAttract);
    gDemoRace = 1;
    gViewedSlot = 2;
    test::PlaceHudCars({{0, 0, 10, 1, 3}, {1, 0, 20, 1, 1}, {2, 0, 30, 1, 0}, {3, 0, 40, 1, 2}});
    ShowRaceHud();
    UpdateBlits();
    // Taking each car's last HudCar field as its place, as in PlaceDigitAndFirstPlaceLamp, the
    // list runs from last place (slot 0, place 3) to slot 1. The viewed slot 2, in first place, is
    // put at the end.
    EXPECT_EQ(gMapDotCars, (std::array<std::int8_t, 8>{0, 3, 1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(Hidden(kDot0, 8), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    // The viewed computer car shows its own cell on top.
    EXPECT_EQ(test::ShownCell(test::HudElement(kDot0 + 3), 7, 7), 3);
    // The viewed car's dot at position 3 gets depth 0, against 0.2 for the others.
    EXPECT_FLOAT_EQ(test::HudElement(kDot0 + 3).depth, 0.0f);
    EXPECT_EQ(test::ShownCell(test::HudElement(kDot0), 7, 7), 0);
    EXPECT_FLOAT_EQ(test::HudElement(kDot0).depth, 0.2f);
    // Farthest first.
    EXPECT_EQ(gMarkerCars, (std::array<std::int8_t, 8>{3, 2, 1, 0, -1, -1, -1, -1}));
}

TEST_F(HudAnimationsTest, PlacesNobodyHoldsNeverOverrunTheDotList)
{
    struct Case
    {
        std::vector<test::HudCar> cars;
        std::array<std::int8_t, 8> dots;
    };
    const std::vector<Case> cases{
        // The viewed car's place is out of range: the other car fills both places.
        {{{0, 0, 10, 2, 5}, {1, 0, 20, 2, 0}}, {1, 0, -1, -1, -1, -1, -1, -1}},
        {{{0, 0, 10, 2, 5}, {1, 0, 20, 1, 0}}, {1, 0, -1, -1, -1, -1, -1, -1}},
        // All on one place: the last car looked at stands in twice.
        {{{0, 0, 10, 2, 0}, {1, 0, 20, 2, 0}, {2, 0, 30, 2, 0}}, {2, 2, 0, -1, -1, -1, -1, -1}},
    };
    ShowRaceHud();
    for (const Case& c : cases) {
        test::PlaceHudCars(c.cars);
        UpdateBlits();
        // Unused list entries are −1.
        EXPECT_EQ(gMapDotCars, c.dots);
    }
}

TEST_F(HudAnimationsTest, DotsBlinkForCarsNotRacingNormally)
{
    test::PlaceHudCars({{0, 0, 0, 2, 0}, {1, 0, 10, 1, 1}, {2, 0, 20, 2, 2}});
    ShowRaceHud();
    // Moves the clock to a value with bit 8 set, the blink phase in which a blinking dot has fade
    // 160.
    std::int64_t lit = harness.Now();
    while ((lit & 0x100) == 0) {
        ++lit;
    }
    harness.SetClock(lit);
    struct Case
    {
        std::int16_t place_state;
        std::uint8_t crashed;
        std::uint8_t scripted;
        std::uint8_t fade;
    };
    // The dot order: the computer car, the other human, the viewed car.
    for (const Case c : {Case{-1, 0, 0, 0}, Case{0, 0, 0, 160}, Case{0, 0, 1, 0},
                         Case{0, 1, 1, 160}, Case{-1, 1, 0, 160}}) {
        for (const std::int16_t slot : {1, 2}) {
            gCarState[slot].place_state = c.place_state;
            gCarState[slot].crashed = c.crashed;
        }
        gScriptedCamera = c.scripted;
        UpdateBlits();
        EXPECT_EQ(gMapDotCars, (std::array<std::int8_t, 8>{1, 2, 0, -1, -1, -1, -1, -1}));
        EXPECT_EQ(test::HudElement(kDot0).fade, c.fade) << c.place_state << int{c.crashed};
        EXPECT_EQ(test::HudElement(kDot0 + 1).fade, c.fade) << c.place_state << int{c.crashed};
        EXPECT_EQ(test::HudElement(kDot0 + 2).fade, 160) << "the viewed car always blinks";
        EXPECT_EQ(test::ShownCell(test::HudElement(kDot0), 7, 7), 0);
        EXPECT_EQ(test::ShownCell(test::HudElement(kDot0 + 1), 7, 7), 3);
    }
}

TEST_F(HudAnimationsTest, NoCarsHideMarkersAndDots)
{
    gCarCount = 0;
    gRaceOption = 1;
    ShowRaceHud();
    Frame();
    Frame();
    // The lists are ready after two frames, but with no cars every marker and dot stays hidden.
    EXPECT_EQ(gHudListsReady, 1);
    EXPECT_EQ(Hidden(kMarker0, 8), std::vector<int>(8, 1));
    EXPECT_EQ(Hidden(kDot0, 8), std::vector<int>(8, 1));
}

TEST_F(HudAnimationsTest, AMovedCarsMarkerLagsOneFrame)
{
    gRaceOption = 1;
    test::PlaceHudCars({{0, 0, 0, 2, 0}, {1, 0, 50, 2, 1}});
    ShowRaceHud();
    Frame();
    EXPECT_EQ(test::HudElement(kMarker0).hidden, 1) << "no lists yet";
    Frame();
    const Blit& marker = test::HudElement(kMarker0);
    ASSERT_EQ(marker.hidden, 0);
    // The marker's depth is the car's third HudCar field, 50.
    EXPECT_EQ(gMarkerCars[0], 1);
    EXPECT_FLOAT_EQ(marker.depth, 50.0f);
    EXPECT_EQ(test::ShownCell(marker, 16, 16), 1);
    const float before = marker.x;
    gCarView[1].position.x = 10.0f;
    Frame();
    // The x the car was moved to reaches the marker only one frame later.
    EXPECT_FLOAT_EQ(marker.x, before);
    Frame();
    EXPECT_GT(marker.x, before);
    EXPECT_EQ(test::HudElement(kMarker0 + 1).hidden, 1) << "the viewed car has none";

    // A solo race, or no race option, shows none.
    gSoloRace = 1;
    Frame();
    EXPECT_EQ(marker.hidden, 1);
    gSoloRace = 0;
    gRaceOption = 0;
    Frame();
    EXPECT_EQ(marker.hidden, 1);
}

TEST_F(HudAnimationsTest, RadarTrafficCells)
{
    gCarColour = 3;
    test::PlaceHudCars({{0, 0, 0, 2, 0}, {4, 5, 20, 1, 1}, {6, 5, 20, 2, 2}});
    ShowRaceHud();
    struct Case
    {
        float dot;
        float cross;
        int cell;
    };
    // Each cell is a heading bucket taken from orient[8] and orient[2], 9 cells apart from 0 to
    // 63. A dot of −0.97 with cross 0.2 gives the same cell 36 as 0.97 with cross −0.2. The human
    // car in slot 6 shows the same heading 7 cells further on.
    for (const Case c : {Case{0.97f, 0.2f, 27}, Case{0.97f, -0.2f, 36}, Case{0.8f, 0.6f, 18},
                         Case{0.8f, -0.6f, 45}, Case{0.5f, 0.8f, 9}, Case{0.5f, -0.8f, 54},
                         Case{0.1f, 0.99f, 0}, Case{0.1f, -0.99f, 63}, Case{-0.97f, 0.2f, 36}}) {
        for (const int slot : {4, 6}) {
            gCarView[slot].orient[2] = c.cross;
            gCarView[slot].orient[8] = c.dot;
        }
        Frame();
        const Blit& computer = test::HudElement(kTraffic0 + 4);
        EXPECT_EQ(test::ShownCell(computer, 7, 8), c.cell) << c.dot << " " << c.cross;
        EXPECT_EQ(test::ShownCell(test::HudElement(kTraffic0 + 6), 7, 8), c.cell + 7)
            << c.dot << " " << c.cross;
    }
    const Blit& computer = test::HudElement(kTraffic0 + 4);
    // The dot is placed from the car's x, 5, and z, 20, scaled and moved to the radar centre.
    EXPECT_FLOAT_EQ(computer.x, 5.0f * gRadarScaleX + gRadarCentreX);
    EXPECT_FLOAT_EQ(computer.y, 20.0f * gRadarScaleY + gRadarCentreY);
    const Blit& own = test::HudElement(kTraffic0);
    // The own car's cell is 27 plus 4 for colour 3, and 27 plus 7 for colour 8.
    EXPECT_EQ(test::ShownCell(own, 7, 8), 27 + 4);
    EXPECT_FLOAT_EQ(own.x, gRadarCentreX);
    gCarColour = 8;
    Frame();
    EXPECT_EQ(test::ShownCell(own, 7, 8), 27 + 7);

    // Out of the box: hidden; a car that is not live dropped its dot at once.
    gCarView[4].position.z = 400.0f;
    Frame();
    EXPECT_EQ(computer.hidden, 1);
    EXPECT_EQ(test::HudElement(kTraffic0 + 1).animation, nullptr);
    EXPECT_EQ(test::HudElement(kTraffic0 + 1).hidden, 1);
    EXPECT_NE(test::HudElement(kTraffic0 + 4).animation, nullptr);
}

TEST_F(HudAnimationsTest, ShifterCells)
{
    ShowRaceHud();
    gAutoTransmission = 1;
    struct Auto
    {
        GameMode mode;
        int input; // 0 none, 1 held, 2 pressed, 3 released
        int cell;
    };
    // With the automatic gearbox in a race: no input gives cell 2, holding reverse gives cell 0,
    // and a press or a release gives cell 1. The countdown shows cell 1.
    for (const Auto a : {Auto{kModeRace, 0, 2}, Auto{kModeRace, 1, 0}, Auto{kModeRace, 2, 1},
                         Auto{kModeRace, 3, 1}, Auto{kModeRaceCountdown, 0, 1}}) {
        SetGameMode(a.mode);
        harness.controls.Drop(kControlGearReverse);
        if (a.input == 1) {
            harness.controls.Hold(kControlGearReverse);
        } else if (a.input == 2) {
            harness.controls.Press(kControlGearReverse);
        } else if (a.input == 3) {
            harness.controls.Release(kControlGearReverse);
        }
        Frame();
        // Ending the frame after the update means a press or a release is seen by one HUD frame
        // only.
        harness.controls.EndFrame();
        const Blit& shifter = test::HudElement(kShifter);
        EXPECT_EQ(shifter.texture, "AUTOSHIFT");
        EXPECT_EQ(test::ShownCell(shifter, 40, 64), a.cell) << a.mode << " " << a.input;
    }

    HideRaceHud();
    ShowRaceHud();
    gAutoTransmission = 0;
    SetGameMode(kModeRace);
    harness.controls.Drop(kControlGearReverse);
    struct Manual
    {
        std::uint8_t gear;
        int cell;
    };
    // Gears 0 to 4 show their own cell; 255 and 5 fall back to cell 0.
    for (const Manual m : {Manual{3, 3}, Manual{0, 0}, Manual{1, 1}, Manual{2, 2}, Manual{4, 4},
                           Manual{255, 0}, Manual{2, 2}, Manual{5, 0}}) {
        gGearSelection = m.gear;
        Frame();
        const Blit& shifter = test::HudElement(kShifter);
        EXPECT_EQ(shifter.texture, "SHIFTER");
        EXPECT_EQ(test::ShownCell(shifter, 51, 64), m.cell) << int{m.gear};
        EXPECT_GE(shifter.src_bottom, 0.0f) << int{m.gear};
    }
}

TEST_F(HudAnimationsTest, PlaceDigitAndFirstPlaceLamp)
{
    test::PlaceHudCars({{0, 0, 0, 2, 1}, {1, 0, 10, 1, 0}});
    ShowRaceHud();
    Frame();
    EXPECT_EQ(test::ShownDigit(test::HudElement(kPlace)), 2);
    EXPECT_EQ(LampBits.load() & 0x100u, 0u);
    gCarView[0].place = 0;
    Frame();
    EXPECT_EQ(test::ShownDigit(test::HudElement(kPlace)), 1);
    EXPECT_EQ(LampBits.load() & 0x100u, 0x100u);
    // Lights another lamp bit, to check that the place update clears only bit 0x100.
    LampBits.fetch_or(0x20u);
    gCarView[0].place = 1;
    Frame();
    EXPECT_EQ(LampBits.load() & 0x100u, 0u);
    EXPECT_EQ(LampBits.load() & 0x20u, 0x20u) << "only the place lamp goes out";
    // Places past eighth show 8; a car out of the race hides the place.
    gCarView[0].place = 12;
    Frame();
    EXPECT_EQ(test::ShownDigit(test::HudElement(kPlace)), 8);
    gCarView[0].out_of_race = 1;
    Frame();
    EXPECT_EQ(test::HudElement(kPlace).hidden, 1);

    // The attract race lights no lamp.
    HideRaceHud();
    SetGameMode(kModeAttract);
    gDemoRace = 1;
    gCarView[0].out_of_race = 0;
    gCarView[0].place = 0;
    ShowRaceHud();
    Frame();
    EXPECT_EQ(LampBits.load() & 0x100u, 0u);
}

} // namespace
} // namespace cvn
