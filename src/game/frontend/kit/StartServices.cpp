/*
 * Serves the select and start screens with a pedal start detector, a 10 ms sound-spacing wait and
 * the 3-2-1 picture. ShowStartCountdown, called every frame, owns gStartCountdown. It creates the
 * 3, and replaces the picture when gRaceCountdown changes or its animation ends.
 * gLastCountdownSound makes each digit's sound play once.
 */
#include "game/frontend/kit/StartServices.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameClockWait.h"
#include "core/GameTimer.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "input/CabinetInputs.h"
#include "scene/ScreenLayout.h"

namespace cvn {
namespace {

constexpr std::int64_t kSoundSpacingMs = 10;
constexpr std::uint16_t kCountdown3Sound = 0x8092;
constexpr std::uint16_t kCountdown2Sound = 0x8093;
constexpr std::uint16_t kCountdown1Sound = 0x8094;
constexpr float kDigitHalfWidth = 32.0f;
constexpr float kDigitHalfHeight = 64.0f;
constexpr int kGrowSteps = 5;
constexpr int kHoldSteps = 45;
constexpr int kShrinkSteps = 2;

std::unique_ptr<Countdown> MakeDigit(std::int32_t value)
{
    const ScreenLayout& l = gScreenLayout43;
    // 3 picks COUNTDOWN3 and 2 picks COUNTDOWN2; any other value, 1 included, picks COUNTDOWN1.
    // The picture is centred, 64 by 128 before scaling.
    const char* texture = kCountdownTextures[value == 3 ? 2 : (value == 2 ? 1 : 0)];
    auto digit = std::make_unique<Countdown>(
        texture, static_cast<int>(l.centre_x - kDigitHalfWidth * l.scale_x),
        static_cast<int>(l.centre_y - kDigitHalfHeight * l.scale_y),
        static_cast<int>(2.0f * kDigitHalfWidth * l.scale_x),
        static_cast<int>(2.0f * kDigitHalfHeight * l.scale_y), kGrowSteps, kHoldSteps, kShrinkSteps,
        true);
    // The shown value, compared with gRaceCountdown to detect a change.
    digit->blit->cache_word = value;
    return digit;
}

void ReplaceCountdown(std::int32_t value)
{
    gStartCountdown->Release();
    gStartCountdown = MakeDigit(value);
    gStartCountdown->Update();
    // Only 2 and 1 sound here. The 3's sound plays when the first picture is made, so replacing a
    // finished 3 stays silent.
    if (value != gLastCountdownSound) {
        gLastCountdownSound = value;
        if (value == 2) {
            SendSoundCommand(kCountdown2Sound);
        } else if (value == 1) {
            SendSoundCommand(kCountdown1Sound);
        }
    }
}

} // namespace

std::uint8_t gPedalArmed = 0;
std::int32_t gLastCountdownSound = -1;
std::unique_ptr<Countdown> gStartCountdown;

bool PollPedalStart(bool poll)
{
    if (!poll) {
        gPedalArmed = 1;
        return true;
    }
    // The brake sample is taken and its result dropped.
    static_cast<void>(SampleBrake());
    const std::int16_t a = gAccelerator4096.load(std::memory_order_relaxed);
    // Hysteresis: at or below kPedalReleased the detector re-arms; at or above kPedalPressed it
    // fires once and disarms, so a held pedal triggers nothing more until it is released. Values
    // in between change nothing.
    if (a <= kPedalReleased) {
        gPedalArmed = 1;
        return false;
    }
    if (a >= kPedalPressed && gPedalArmed != 0) {
        gPedalArmed = 0;
        return true;
    }
    return false;
}

void ArmPedalStart(bool armed)
{
    gPedalArmed = armed ? 1 : 0;
}

void WaitTenMs()
{
    const std::int32_t t = GameClockLow();
    // Widened before the addition so the target cannot overflow 32 bits.
    WaitGameClock(static_cast<std::int64_t>(t) + kSoundSpacingMs);
}

void ShowStartCountdown(bool show)
{
    const std::int32_t v = gRaceCountdown;
    if (!show) {
        if (gStartCountdown) {
            gStartCountdown->Release();
            gStartCountdown.reset();
            gLastCountdownSound = -1;
        }
        return;
    }
    if (!gStartCountdown) {
        // The first picture is always 3, whatever gRaceCountdown holds.
        gStartCountdown = MakeDigit(3);
        gStartCountdown->Update();
        if (gLastCountdownSound != 3) {
            gLastCountdownSound = 3;
            SendSoundCommand(kCountdown3Sound);
        }
        return;
    }
    if (!gStartCountdown->blit || gStartCountdown->blit->cache_word != v) {
        ReplaceCountdown(v);
        return;
    }
    // A finished animation restarts the same digit.
    if (!gStartCountdown->Update()) {
        ReplaceCountdown(v);
    }
}

void ResetStartServices()
{
    gPedalArmed = 0;
    gLastCountdownSound = -1;
    gStartCountdown.reset();
}

} // namespace cvn
