/*
 * Animations shared by several screens, each reading the game timer's remaining time every frame.
 * PulseFade turns that time into a rising and falling fade, WheelFrames turns it into a picture
 * frame, and the countdown digits turn it into tens and units. The wheel, pedal and prompt
 * animations hide through ChoiceMade once the track or transmission choice is final; the digits
 * also hide by a rule in bits 12-15 of their user word.
 */
#include "game/frontend/kit/ScreenAnimations.h"

#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr std::uint32_t kPulseFlipBit = 0x200;
constexpr std::int32_t kWheelFrameSize = 64;
constexpr std::int32_t kTimerDigitSheet = 6;
constexpr std::int32_t kTimerHiddenBelowMs = 250;
constexpr std::int32_t kTimerBlinkBelowMs = 6000;

// The low nine bits of the time, halved: a 0..255 ramp that wraps every 512 ms.
std::uint8_t PulseByte(std::int32_t remaining)
{
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(remaining) >> 1) & 0xffu);
}

// The wheel, pedal and prompts go once the screen's choice is final.
bool ChoiceMade()
{
    return (gGameMode == kModeTrackSelect && gTrackChosen != 0) ||
           (gGameMode == kModeCarSelect && gTransmissionChosen != 0);
}

// Shared by the wheel and the pedal. When SetHidden returns true, the frame is left as it was.
bool WheelFrames(Blit& blit)
{
    if (blit.SetHidden(ChoiceMade())) {
        return true;
    }
    // q steps every 128 ms through 0..9, giving frames 0,1,2,3,2,1,0, then 0 held for q 7..9, each
    // frame a 64x64 cell.
    const std::uint32_t q = (static_cast<std::uint32_t>(GetTimerRemaining()) >> 7) % 512u % 10u;
    const std::uint32_t frame = q >= 7 ? 0 : (q < 4 ? q : 6 - q);
    blit.SetFrame(static_cast<std::int32_t>(frame), kWheelFrameSize, kWheelFrameSize);
    return true;
}

bool TimerRuleHides(std::int64_t rule)
{
    switch (rule) {
    case 0:
        return gTransmissionChosen != 0;
    case 1:
        // Under this rule the digit shows in tournament play with an option mode only on the
        // attract wait page, and otherwise only while some linked node is ready; rule 2 and
        // unlisted rules never hide.
        if (IsTournamentMode() && gOptionMode != 0) {
            return gAttractWaitPage == 0;
        }
        return gAnyNodeReady == 0;
    case 4:
        return !IsTournamentMode();
    default:
        return false;
    }
}

void SetTextureAt(Blit& blit, std::int32_t index, std::span<const std::string_view> names)
{
    // The unclamped index is stored, so the Changed variant compares against what was asked. names
    // must not be empty, since the clamp needs count - 1 >= 0; for example, index 7 over 3 names
    // draws names[2].
    blit.user_word = index;
    const auto count = static_cast<std::int32_t>(names.size());
    const std::int32_t at = std::clamp(index, 0, count - 1);
    blit.SetTexture(names[static_cast<std::size_t>(at)], false);
}

} // namespace

std::uint8_t PulseFade(std::int32_t remaining)
{
    // Example: r 600 gives 300 & 0xff = 44; bit 9 of 600 is set, so the fade is 211.
    const std::uint8_t p = PulseByte(remaining);
    return (static_cast<std::uint32_t>(remaining) & kPulseFlipBit) == 0
               ? p
               : static_cast<std::uint8_t>(255 - p);
}

std::uint8_t InvertedPulseFade(std::int32_t remaining)
{
    return static_cast<std::uint8_t>(255 - PulseFade(remaining));
}

void SetBlitTextureByIndex(Blit& blit, std::int32_t index, std::span<const std::string_view> names)
{
    SetTextureAt(blit, index, names);
}

void SetBlitTextureByIndexChanged(Blit& blit, std::int32_t index,
                                  std::span<const std::string_view> names)
{
    if (blit.user_word != index) {
        SetTextureAt(blit, index, names);
    }
}

bool BlinkBlitAnimation::Animate(Blit& blit)
{
    blit.fade = PulseFade(GetTimerRemaining());
    blit.Commit();
    return true;
}

bool WheelBlitAnimation::Animate(Blit& blit)
{
    return WheelFrames(blit);
}

bool PedalBlitAnimation::Animate(Blit& blit)
{
    return WheelFrames(blit);
}

bool InstructionalTextBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(ChoiceMade())) {
        return true;
    }
    const bool japanese = gLanguage == kLanguageJapanese;
    if (blit.user_word == 0) {
        blit.SetTextureIf(japanese, kTurnChooseJapaneseTexture, kTurnChooseTexture);
    } else {
        blit.SetTextureIf(japanese, kPressSelectJapaneseTexture, kPressSelectTexture);
    }
    // The remaining time over four, cut to eight bits, gives a 0..255 sawtooth every 1024 ms; r
    // 1100 gives 275, kept as 19.
    blit.fade = static_cast<std::uint8_t>(static_cast<std::uint32_t>(GetTimerRemaining()) >> 2);
    blit.Commit();
    return true;
}

bool TimerBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t r = GetTimerRemaining();
    const bool blinkOff =
        r < kTimerBlinkBelowMs && (static_cast<std::uint32_t>(r) & kTimerBlinkBit) != 0;
    const bool hidden =
        r < kTimerHiddenBelowMs || blinkOff || TimerRuleHides((blit.user_word >> 12) & 0xf);
    blit.SetHidden(hidden);
    const std::int32_t seconds = std::max(r / 1000, 0);
    // Example: r 12345 is 12 seconds, so low nibble 0 shows 1 and any other shows 2. The digit is
    // set even while hidden.
    const std::int32_t digit = (blit.user_word & 0xf) == 0 ? seconds / 10 : seconds % 10;
    ShowDigit(GetDigitSheet(kTimerDigitSheet), blit, digit);
    return true;
}

} // namespace cvn
