/*
 * Derives the radar's pixels-per-foot scales and the window position of the viewed car's dot from
 * the HUD screen layout, and writes them to four globals that other code reads.
 * UpdateMapFrameGeometry has to run again after the layout's scale or safe edges change, or the
 * radar keeps the old geometry.
 */
#include "game/frontend/hud/RaceHudGeometry.h"

#include "scene/ScreenLayout.h"

namespace cvn {
namespace {

constexpr float kBoxBorder = 3.0f;
constexpr float kDotRow = 42.0f;
constexpr float kFeetAcross = 206.24f;
constexpr float kFeetAlong = -480.0f;

} // namespace

float gRadarScaleX = 0.0f;
float gRadarScaleY = 0.0f;
float gRadarCentreX = 0.0f;
float gRadarCentreY = 0.0f;

void UpdateMapFrameGeometry()
{
    const ScreenLayout& l = gScreenLayoutHud;
    const float s = l.scale_x;
    const float t = l.scale_y;
    // Each scale is the box size less a 3-unit border on both sides, divided by the feet it
    // covers. Example: with scale_x 2 the box is 128 pixels wide less 12 of border, and 116 /
    // 206.24 gives about 0.5625 pixels per foot.
    gRadarScaleX = (-kBoxBorder * s * 2.0f + kRadarBoxWidth * s) / kFeetAcross;
    gRadarScaleY = (-kBoxBorder * t * 2.0f + kRadarBoxHeight * t) / kFeetAlong;
    // The sums in double, as the box edges were placed.
    gRadarCentreX = static_cast<float>(static_cast<double>(l.safe_left) + 0.0 * s +
                                       0.5 * static_cast<double>(kRadarBoxWidth * s) +
                                       0.5 * static_cast<double>(-kRadarDotWidth * s));
    // The dot's row is the box top plus 42 design units, less half a dot height, all scaled by
    // scale_y and offset from the safe top.
    gRadarCentreY =
        static_cast<float>(static_cast<double>(l.safe_top + kRadarBoxTop * t + kDotRow * t) +
                           0.5 * static_cast<double>(-kRadarDotHeight * t));
}

} // namespace cvn
