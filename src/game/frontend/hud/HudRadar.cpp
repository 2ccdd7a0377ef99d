// The HUD's radar box: its frame pieces (placed once) and a dot per car around
// the viewed car, whose cell row says how the other car's heading lies to the
// viewed car's.
//
// Kept from the arcade: the heading classes compare in double; the viewed car
// always shows the straight-ahead row; a car that is not live drops its dot
// for good.

#include "core/GameShared.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHudGeometry.h"
#include "game/race/CrashWatch.h"
#include "game/race/records/RaceState.h"
#include "scene/ScreenLayout.h"

#include <cmath>

namespace cvn {
namespace {

// User words of the frame pieces; a piece with any other word is committed with no size change.
enum RadarPiece : std::int64_t
{
    kRadarTop = 1,
    kRadarLeft = 2,
    kRadarRight = 3,
};

constexpr float kTopHeight = 48.0f;
// Side pieces are 192 units tall and start just below the 48-unit top piece.
constexpr float kSideHeight = 256.0f - 64.0f;
constexpr float kBorder = 3.0f;
constexpr float kFirstDotRow = 63.0f;
constexpr std::int32_t kCellsPerRow = 9;
// Nine cells per row; row 3 is the straight-ahead row, so its first cell is 27.
constexpr std::int32_t kStraightClass = 3;
// XOR with 7 moves class 3 to 4, 2 to 5, 1 to 6 and 0 to 7, giving rows 4 to 7 for the opposite
// sign.
constexpr std::int32_t kFlipClass = 7;
constexpr double kClass3 = 0.966;
constexpr double kClass2 = 0.707;
constexpr double kClass1 = 0.259;

// A dot of -0.8 has magnitude 0.8, above 0.707, so it is class 2; a dot of 0.1 gives class 0.
std::int32_t HeadingClass(float dot)
{
    const double a = std::fabs(static_cast<double>(dot));
    if (a > kClass3) {
        return 3;
    }
    if (a > kClass2) {
        return 2;
    }
    return a > kClass1 ? 1 : 0;
}

// The dot's top-left corner must stay 3 units inside the box and leave room for the dot itself;
// the top limit is row 63, not the box top.
bool InsideBox(float x, float y)
{
    const ScreenLayout& l = gScreenLayoutHud;
    const float s = l.scale_x;
    const float t = l.scale_y;
    return l.safe_left + kBorder * s <= x &&
           x <= l.safe_left + kRadarBoxWidth * s - kBorder * s - kRadarDotWidth * s &&
           l.safe_top + kFirstDotRow * t <= y &&
           y <= l.safe_top + kRadarBoxTop * t + kRadarBoxHeight * t - kBorder * t -
                    kRadarDotHeight * t;
}

} // namespace

bool RadarBlitAnimation::Animate(Blit& blit)
{
    // Runs once; this object is gone after the next line.
    blit.animation.reset();
    if (blit.SetHidden(SoloRaceWithoutDrones())) {
        return true;
    }
    const ScreenLayout& l = gScreenLayoutHud;
    const float s = l.scale_x;
    const float t = l.scale_y;
    // Side pieces go under the top piece and take their width from the texture when it is loaded.
    if (blit.user_word == kRadarLeft || blit.user_word == kRadarRight) {
        blit.y = l.safe_top + kRadarBoxTop * t + kTopHeight * t;
        blit.height = kSideHeight * t;
        BlitTextureSize size{};
        if (blit.texture_missing == 0 && FindBlitTextureSize(blit.handle, size)) {
            blit.width = size.width * s;
        }
    } else if (blit.user_word == kRadarTop) {
        blit.height = kTopHeight * t;
    }
    blit.Commit();
    return true;
}

bool RadarTrafficBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t q = static_cast<std::int32_t>(blit.user_word);
    const std::int32_t viewed = HudViewedSlot();
    // A bad slot, a car no longer live or a solo race without drones hides the dot and drops its
    // animation.
    if (!IsCarSlot(q) || gCarState[q].live == 0 || SoloRaceWithoutDrones()) {
        blit.SetHidden(true);
        blit.animation.reset();
        return true;
    }
    std::int32_t base = kStraightClass * kCellsPerRow;
    if (q == viewed) {
        blit.SetHidden(false);
        blit.x = gRadarCentreX;
        blit.y = gRadarCentreY;
    } else {
        if (blit.SetHidden(viewed < 0 || !CarIsActive(static_cast<std::int16_t>(q)))) {
            return true;
        }
        // Elements 2, 5 and 8 of each orient serve as the forward axis and 0, 3 and 6 as the side
        // axis. dot compares the two forward axes, while ahead and across project the offset onto
        // the viewed car's axes.
        const float* m = gCarView[viewed].orient;
        const float* n = gCarView[q].orient;
        const float dot = n[2] * m[2] + n[5] * m[5] + n[8] * m[8];
        std::int32_t heading = HeadingClass(dot);
        const Vec3 d = gCarView[q].position - gCarView[viewed].position;
        const float ahead = m[2] * d.x + m[5] * d.y + m[8] * d.z;
        const float across = m[0] * d.x + m[3] * d.y + m[6] * d.z;
        const float x = across * gRadarScaleX + gRadarCentreX;
        const float y = ahead * gRadarScaleY + gRadarCentreY;
        if (blit.SetHidden(!InsideBox(x, y))) {
            return true;
        }
        blit.x = x;
        blit.y = y;
        // When dot and cross have opposite signs the class flips: dot 0.8 with cross -0.5 turns
        // class 2 into 5, giving base 45.
        const float cross = m[0] * n[2] + m[3] * n[5] + m[6] * n[8];
        if (dot * cross < 0.0f) {
            heading ^= kFlipClass;
        }
        base = heading * kCellsPerRow;
    }
    std::int32_t cell = base;
    // Computer cars keep the row's first cell; humans add OwnColourCell when viewed, or 1 + slot
    // otherwise.
    if (gCarState[q].driver != kComputerDriver) {
        cell += q == viewed ? OwnColourCell() : 1 + q;
    }
    SetHudFrame(blit, cell, static_cast<std::int32_t>(kRadarDotWidth),
                static_cast<std::int32_t>(kRadarDotHeight));
    blit.Commit();
    return true;
}

} // namespace cvn
