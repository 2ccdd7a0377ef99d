// The HUD's read-outs: the tachometer needle, the speed digits, the shifter,
// the remaining-time digits, the race place, the race time, the last
// checkpoint time, the bonus picture and the radio overlay.
//
// Kept from the arcade: each remaining-time digit sends its own tick; a run-out
// timer is lengthened so the digits stay at zero; the checkpoint time fades
// over its last second while the bonus picture drops to a third of its
// opacity and fades over three. Unlike the arcade: the manual shifter shows neutral for a
// gear outside its sheet.

#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/InputAction.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/race/CrashWatch.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "scene/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cvn {
namespace {

constexpr double kNeedleStartDegrees = 215.0;
constexpr double kNeedleArc = 110.0;
constexpr double kNeedleArcParts = 11.0;
constexpr double kNeedleScale = 1.35;
constexpr double kNeedleFullScale = 10.0;
constexpr float kNeedleRadius = 60.0f;
constexpr float kNeedleLeft = 4.0f;
constexpr float kTachTop = 7.0f;
constexpr float kNeedleHub = 24.0f;
constexpr float kSpeedLeft = 33.0f;
constexpr float kSpeedStep = 22.0f;
constexpr std::int32_t kAutoCellWidth = 40;
constexpr std::int32_t kManualCellWidth = 51;
constexpr std::int32_t kShifterCellHeight = 64;
constexpr std::int32_t kAutoChanging = 1;
constexpr std::int32_t kAutoReverse = 0;
constexpr std::int32_t kAutoDrive = 2;
constexpr std::int32_t kManualGears = 4;
constexpr std::int32_t kBlinkBelowMs = 5999;
constexpr std::int32_t kPlaceLampUser = 0x80;
constexpr std::int32_t kLastPlace = 8;
constexpr std::int32_t kPlaceLamp = 0x100;
constexpr std::int32_t kPlaceLampOff = -257;
constexpr std::int32_t kLastDigit = 4;
constexpr std::int32_t kFadeOutMs = 1000;
constexpr std::int32_t kBonusFadeMs = 3000;
constexpr std::uint32_t kBonusBlinkBit = 0x80;
constexpr std::int32_t kStationDigit = 2;

std::size_t DigitAt(const Blit& blit)
{
    return static_cast<std::size_t>(blit.user_word & 0xf) % kHudDigits;
}

// Whole milliseconds from now to a clock time, across a wrap.
std::int32_t MsUntil(std::int32_t until)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(until) -
                                     static_cast<std::uint32_t>(GameClockLow()));
}

// Fades are committed only when they change. The blit's own fade is the
// cache: a digit's cache word already holds its sheet and value.
void ApplyFade(Blit& blit, std::uint8_t fade)
{
    if (fade != blit.fade) {
        blit.fade = fade;
        blit.Commit();
    }
}

} // namespace

bool NeedleBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t viewed = HudViewedSlot();
    const double rpm = viewed >= 0 ? gCarView[viewed].tach : 0;
    const double turn = std::min(std::fabs(rpm * kNeedleScale / 1000.0), kNeedleFullScale);
    const double degrees = kNeedleStartDegrees + turn * kNeedleArc / kNeedleArcParts;
    const auto a = static_cast<float>(degrees * std::numbers::pi / 180.0);
    const ScreenLayout& l = gScreenLayoutHud;
    const float s = l.scale_x;
    const float t = l.scale_y;
    blit.x = l.centre_x - kNeedleLeft * s + std::cos(a) * kNeedleRadius * s;
    blit.y = (l.safe_top - kTachTop * t) - kNeedleHub * t - kNeedleRadius * t * std::sin(a);
    blit.Commit();
    return true;
}

bool SpeedBlitAnimation::Animate(Blit& blit)
{
    blit.user_word &= 0xf;
    const std::int32_t p = static_cast<std::int32_t>(blit.user_word);
    const float s = HudScaleX();
    blit.x = (gScreenLayoutHud.centre_x - kSpeedLeft * s) + static_cast<float>(p) * kSpeedStep * s;
    const std::int32_t v = std::abs(static_cast<std::int32_t>(gSpeedDisplay));
    const std::int32_t digit = p == 0 ? v / 100 % 10 : (p == 1 ? v / 10 % 10 : v % 10);
    return SetBlitDigit(blit, digit);
}

bool ShifterBlitAnimation::Animate(Blit& blit)
{
    const bool automatic = gAutoTransmission == 1;
    blit.SetTextureIf(automatic, kHudAutoShiftTexture, kHudShifterTexture);
    std::int32_t cell = 0;
    std::int32_t width = kManualCellWidth;
    if (automatic) {
        width = kAutoCellWidth;
        if (gGameMode == kModeRaceCountdown || IsControlPressed(kControlGearReverse) ||
            IsControlReleased(kControlGearReverse)) {
            cell = kAutoChanging;
        } else {
            cell = IsControlHeld(kControlGearReverse) ? kAutoReverse : kAutoDrive;
        }
    } else {
        // 255 (a pad holding reverse) or anything past fourth: neutral.
        cell = gGearSelection <= kManualGears ? gGearSelection : 0;
    }
    if (cell != blit.user_word) {
        SetHudFrame(blit, cell, width, kShifterCellHeight);
        blit.user_word = cell;
    }
    return true;
}

bool CountdownTimerBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t r = GetTimerRemaining();
    if (gGameMode != kModeRace && gGameMode != kModeAttract) {
        blit.SetHidden(false);
        return SetBlitDigit(blit, 0);
    }
    std::int32_t seconds = r / 1000;
    if (r <= -1000) {
        gTimerDuration = static_cast<std::int32_t>(static_cast<std::uint32_t>(gTimerDuration) +
                                                   static_cast<std::uint32_t>(-seconds) * 1000u);
        seconds = 0;
    }
    const bool blinking = r <= kBlinkBelowMs;
    if (blinking && seconds != last_second_) {
        last_second_ = seconds;
        if (gDemoRace == 0) {
            SendSoundCommand(kSoundTimerTick);
        }
    }
    if (blit.SetHidden(blinking && (static_cast<std::uint32_t>(r) & kTimerBlinkBit) != 0)) {
        return true;
    }
    return SetBlitDigit(blit, gRemainingDigits[DigitAt(blit)]);
}

bool RacePositionBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t viewed = HudViewedSlot();
    if (blit.SetHidden(SoloRaceWithoutDrones() || viewed < 0 ||
                       !CarIsActive(static_cast<std::int16_t>(viewed)))) {
        return true;
    }
    // The picture beside the digit does nothing more (the digit's shown bit
    // sits above its low byte).
    if ((blit.user_word & 0xff) != kPlaceLampUser) {
        return true;
    }
    const std::int32_t place = std::clamp<std::int32_t>(gCarView[viewed].place + 1, 1, kLastPlace);
    if (place == 1 && last_place_ != 1 && gDemoRace == 0) {
        SetLamps(kPlaceLamp);
    }
    if (last_place_ == 1 && place >= 2) {
        SetLamps(kPlaceLampOff);
    }
    last_place_ = static_cast<std::uint8_t>(place);
    return SetBlitDigit(blit, place);
}

bool ElapsedTimeBlitAnimation::Animate(Blit& blit)
{
    const bool timed = gGameMode == kModeAttract || gGameMode == kModeRace ||
                       gGameMode == kModeRaceOver || gGameMode == kModeGameOver;
    return SetBlitDigit(blit, timed ? gElapsedDigits[DigitAt(blit)] : 0);
}

bool CheckpointTimeBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t r = MsUntil(gCheckpointShowUntil);
    if (blit.SetHidden(r < 0)) {
        return true;
    }
    const auto fade = static_cast<std::uint8_t>(r > kFadeOutMs ? 0 : 255 - r * 255 / kFadeOutMs);
    if ((blit.user_word & 0xf) <= kLastDigit) {
        SetBlitDigit(blit, gCheckpointDigits[DigitAt(blit)]);
    }
    ApplyFade(blit, fade);
    return true;
}

bool BonusTimeBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t r = MsUntil(gBonusShowUntil) - kFadeOutMs;
    const bool blinkOff = (static_cast<std::uint32_t>(GetTimerRemaining()) & kBonusBlinkBit) != 0;
    if (blit.SetHidden(r < 0 || blinkOff || gDemoRace != 0)) {
        return true;
    }
    // Opaque for a second, then from a third of the way down.
    ApplyFade(blit, static_cast<std::uint8_t>(r > kFadeOutMs ? 0 : 255 - r * 255 / kBonusFadeMs));
    return true;
}

bool RadioBlitAnimation::Animate(Blit& blit)
{
    const bool expired = MsUntil(static_cast<std::int32_t>(gRadioOverlayUntil)) < 0;
    if (blit.SetHidden(expired || gGameMode != kModeRace)) {
        return true;
    }
    if ((blit.user_word & 0xf) == kStationDigit) {
        return SetBlitDigit(blit, (gRadioStation + 1) & 7);
    }
    if (gHudMessageId != kHudMessageRadio && SetHudSheet(blit, kHudRadioTexture)) {
        gHudMessageId = kHudMessageRadio;
    }
    return true;
}

} // namespace cvn
