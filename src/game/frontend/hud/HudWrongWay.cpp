// The wrong-way warning: the text (element 0) while the viewed car faces back
// along the road, three arrows lighting in turn towards the way to turn while
// it is only well off the road's heading. After three seconds the warning
// shrinks to half size and moves down-left over half a second.
//
// Kept from the arcade: a NaN angle counts as wrong; the text waits while the
// radio overlay shows; the wrong-way lamp blinks with the text.

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/race/CrashWatch.h"
#include "input/CabinetInputs.h"
#include "scene/ScreenLayout.h"

#include <cmath>

namespace cvn {
namespace {

// 3 pi / 8.
constexpr float kWrongWayLimit = 1.1781f;
constexpr std::int32_t kLampOn = 8;
constexpr std::int32_t kLampOff = -9;
constexpr std::uint8_t kShownFade = 208;
constexpr std::int32_t kFullSizeMs = 3000;
constexpr float kShrinkMs = 500.0f;
constexpr std::uint32_t kArrowCycleMs = 350;
constexpr std::uint32_t kArrowStepMs = 50;
constexpr std::int32_t kArrowCount = 4;
constexpr float kTextHalfWidth = 128.0f;
constexpr float kRaise = 64.0f;
constexpr float kDrop = 32.0f;
constexpr float kArrowDrop = 16.0f;
constexpr float kArrowStep = 20.0f;
constexpr float kArrowLeft = 40.0f;

} // namespace

bool WrongWayBlitAnimation::Animate(Blit& blit)
{
    const float a = gWrongWayAngle;
    const bool wrong = !(std::fabs(a / 2) <= kWrongWayLimit);
    gWrongWayActive = wrong ? 1 : 0;
    const bool near = std::fabs(a) <= kWrongWayLimit;
    const std::int32_t k = static_cast<std::int32_t>(blit.user_word);
    const bool text = k == 0;
    const std::int32_t now = GameClockLow();
    if (gGameMode != kModeRace || near || text != wrong) {
        blit.SetHidden(true);
        blit.cache_word = now;
        if (text && gWrongWayLamp == 1) {
            SetLamps(kLampOff);
            gWrongWayLamp = 0;
        }
        return true;
    }
    if (text) {
        const auto untilRadio =
            static_cast<std::int32_t>(gRadioOverlayUntil - static_cast<std::uint32_t>(now));
        if (blit.SetHidden(untilRadio > 0)) {
            return true;
        }
        if (gHudMessageId != kHudMessageWrongWay && SetHudSheet(blit, kHudWrongWayTextTexture)) {
            gHudMessageId = kHudMessageWrongWay;
        }
        SetLamps(ClockBit(kHudBlinkBit) ? kLampOn : kLampOff);
        gWrongWayLamp = 1;
    } else {
        blit.SetHidden(false);
    }

    const ScreenLayout& l = gScreenLayoutHud;
    const float s = l.scale_x;
    const float t = l.scale_y;
    const auto u = static_cast<std::uint32_t>(now - static_cast<std::int32_t>(blit.cache_word));
    float g = 1.0f;
    if (u < kFullSizeMs) {
        g = 0.0f;
    } else if (u < kFullSizeMs + static_cast<std::uint32_t>(kShrinkMs)) {
        g = static_cast<float>(u - kFullSizeMs) / kShrinkMs;
    }
    const float f = 1.0f - g / 2.0f;
    const float top = (l.centre_y - kRaise * t) + g * ((l.safe_bottom - l.centre_y) + kDrop * t);
    if (text) {
        blit.fade = (u & kHudBlinkBit) != 0 ? kShownFade : 0;
        const float w = kTextHalfWidth * s * f;
        blit.y = top;
        blit.x = (l.centre_x - w) + g * (l.safe_left - (l.centre_x - w));
    } else {
        const std::uint32_t phase = u % kArrowCycleMs / kArrowStepMs;
        const std::int32_t j = a < 0 ? k : kArrowCount - k;
        blit.mirror = a < 0 ? 1 : 0;
        blit.fade = static_cast<std::uint32_t>(j) <= phase ? 0 : kShownFade;
        blit.y = top + kArrowDrop * t * f;
        const float w = kArrowStep * static_cast<float>(k) * s * f;
        blit.x = (l.centre_x - w) + g * ((l.safe_left + kArrowLeft * s - w) - (l.centre_x - w));
    }
    BlitTextureSize size{};
    if (blit.texture_missing == 0 && FindBlitTextureSize(blit.handle, size)) {
        blit.width = size.width * f * s;
        blit.height = size.height * f * t;
    }
    blit.Commit();
    return true;
}

} // namespace cvn
