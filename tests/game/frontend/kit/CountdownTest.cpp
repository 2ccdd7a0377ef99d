// The big countdown digits, the start countdown's pictures and sounds, and the
// pedal start, lamp blinker and ten-millisecond wait.
#include "game/frontend/kit/Countdown.h"
#include "FrontendHarness.h"
#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameClockWait.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/StartServices.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"
#include "scene/Blits.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cvn {
namespace {

// Checks the Countdown picture's grow, hold, blink and shrink steps on its box, the start
// countdown's choice of picture and sound for each value, the pedal start, the lamp blinker and
// the clock waits, all on the front-end harness whose clock the tests move by hand. Sound is
// switched on so that countdown sounds reach harness.sounds. RaceDigit builds the same race digit
// for each case, and each case releases its digit so the blit list starts empty for the next one.
class CountdownTest : public testing::Test
{
protected:
    CountdownTest() { gSoundEnabled = 1; }

    test::FrontendHarness harness;
};

// The race countdown's box at 1280x720: (580, 240), 120 x 240.
Countdown RaceDigit(int shrink = 2)
{
    // The box centre is (640, 360). The cases below show 5 grow steps and 45 steps a second.
    return Countdown("COUNTDOWN3", 580, 240, 120, 240, 5, 45, shrink, true);
}

TEST_F(CountdownTest, GrowsHoldsAndShrinksOnItsBox)
{
    struct Case
    {
        int step;
        float x, y, width, height;
    };
    // Step 3 is 3/5 of full size, 72 x 144, centred at 640 - 36 and 360 - 72. Step 51 is the first
    // of two shrink steps, half size at 610, 300.
    for (const Case c : {Case{0, 640, 360, 0, 0}, Case{3, 604, 288, 72, 144},
                         Case{5, 580, 240, 120, 240}, Case{51, 610, 300, 60, 120}}) {
        Countdown digit = RaceDigit();
        digit.step = c.step;
        EXPECT_TRUE(digit.Update());
        EXPECT_EQ(digit.blit->x, c.x) << c.step;
        EXPECT_EQ(digit.blit->y, c.y) << c.step;
        EXPECT_EQ(digit.blit->width, c.width) << c.step;
        EXPECT_EQ(digit.blit->height, c.height) << c.step;
        digit.Release();
    }
}

TEST_F(CountdownTest, BlinksWhileHolding)
{
    for (const auto& [step, hidden] :
         {std::pair{4, 0}, std::pair{6, 1}, std::pair{7, 1}, std::pair{8, 0}, std::pair{12, 1}}) {
        Countdown digit = RaceDigit();
        digit.step = step;
        digit.Update();
        EXPECT_EQ(digit.blit->hidden, hidden) << step;
        digit.Release();
    }
}

TEST_F(CountdownTest, TheStepFollowsTheClock)
{
    Countdown digit = RaceDigit();
    test::FrontendHarness::Advance(100.0);
    EXPECT_TRUE(digit.Update());
    // 100 ms at 45 steps a second is 4.5 steps.
    EXPECT_EQ(digit.step, 5) << "4.5 rounds away from zero";
    // A hitch skips steps; at step 52 the picture is over.
    test::FrontendHarness::Advance(1056.0);
    EXPECT_FALSE(digit.Update());
    EXPECT_EQ(digit.step, 52);
    EXPECT_FALSE(digit.blit);
    EXPECT_TRUE(GetBlitList().empty());
}

TEST_F(CountdownTest, AShrinkCountOfZeroIsTakenAsOne)
{
    // Treated as one shrink step, so step 50 is still full width and step 51 (about 1133 ms) ends
    // the picture.
    Countdown digit = RaceDigit(0);
    digit.step = 50;
    EXPECT_TRUE(digit.Update());
    EXPECT_EQ(digit.blit->width, 120.0f);
    test::FrontendHarness::Advance(51.0 / 0.045);
    EXPECT_FALSE(digit.Update());
}

TEST_F(CountdownTest, StartCountdownPicturesAndSounds)
{
    ShowStartCountdown(false);
    EXPECT_EQ(gLastCountdownSound, -1) << "nothing to take away";
    gLastCountdownSound = 7;
    ShowStartCountdown(false);
    // Hiding with no countdown shown leaves gLastCountdownSound as it was.
    EXPECT_EQ(gLastCountdownSound, 7);
    gLastCountdownSound = -1;

    std::vector<std::string> pictures;
    // Each value is shown twice, 100 ms apart: the picture follows the value, and only a new value
    // plays a sound, three in all.
    for (const int value : {3, 3, 2, 2, 1, 1}) {
        gRaceCountdown = value;
        ShowStartCountdown(true);
        pictures.push_back(gStartCountdown->blit->texture);
        test::FrontendHarness::Advance(100.0);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"COUNTDOWN3", "COUNTDOWN3", "COUNTDOWN2",
                                                  "COUNTDOWN2", "COUNTDOWN1", "COUNTDOWN1"}));
    EXPECT_EQ(harness.sounds.Words(), (std::vector<std::uint16_t>{0x8092, 0x8093, 0x8094}));
    // A value that outlasts its picture repeats it without a sound.
    test::FrontendHarness::Advance(1200.0);
    ShowStartCountdown(true);
    EXPECT_EQ(gStartCountdown->blit->texture, "COUNTDOWN1");
    EXPECT_EQ(harness.sounds.Words().size(), 3u);
    ShowStartCountdown(false);
    EXPECT_TRUE(GetBlitList().empty());
    EXPECT_EQ(gLastCountdownSound, -1);
}

TEST_F(CountdownTest, PedalStart)
{
    std::vector<bool> starts;
    // 272 and 2730 start nothing, 2731 starts once, and 2731 held on the next call does not start
    // again.
    for (const std::int16_t a : {272, 2730, 2731, 2731}) {
        test::FakeControls::SetAccelerator(a);
        starts.push_back(PollPedalStart(true));
    }
    EXPECT_EQ(starts, (std::vector<bool>{false, false, true, false}));
    // Not armed: a pressed pedal starts nothing until released.
    ArmPedalStart(false);
    // With the accelerator still at 2731, the call with true starts nothing; the call with false
    // returns true and leaves the start armed.
    EXPECT_FALSE(PollPedalStart(true));
    EXPECT_TRUE(PollPedalStart(false));
    EXPECT_EQ(gPedalArmed, 1);
}

TEST_F(CountdownTest, BlinkLampHeldMakesNoCallWhileLit)
{
    // Bit 8 of the remaining time clear: only the held button lights the lamp.
    SetTimer(0x200);
    harness.controls.Hold(kControlRadio);
    BlinkLamp(kLampRadio, kControlRadio);
    EXPECT_EQ(LampBits.load() & kLampRadio, kLampRadio);
    // Lit and wanted: no lamp call (an LED lamp would be set again by any call).
    LampBits.store(kLampRadio | kLampLed);
    BlinkLamp(kLampRadio, kControlRadio);
    EXPECT_EQ(LampBits.load(), kLampRadio | kLampLed);
    harness.controls.Drop(kControlRadio);
    // Dropping the button clears the lamp bit.
    BlinkLamp(kLampRadio, kControlRadio);
    EXPECT_EQ(LampBits.load() & kLampRadio, 0u);
}

TEST_F(CountdownTest, WaitTenMsMovesOnTheGameClock)
{
    const std::int64_t before = test::FrontendHarness::Now();
    // The harness clock moves by exactly 10 ms.
    WaitTenMs();
    EXPECT_EQ(test::FrontendHarness::Now(), before + 10);
}

TEST(GameClockWait, GivesUpWhenTheClockStands)
{
    // With no wait hook the clock stands still, so the wait gives up after at least
    // kGameClockWaitLimitMs; the 5 s bound catches a hang.
    SetGameClockWait(nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitGameClock(gGameClockMs.load() + 10));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kGameClockWaitLimitMs));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

} // namespace
} // namespace cvn
