#include "game/frontend/hud/RaceHudGeometry.h"

#include "scene/ScreenLayout.h"

namespace cvn {
namespace {

constexpr float kBoxWidth = 64.0f;
constexpr float kBoxHeight = 256.0f;
constexpr float kBoxBorder = 3.0f;
constexpr float kBoxTop = 60.0f;
constexpr float kDotRow = 42.0f;
constexpr float kDotWidth = 7.0f;
constexpr float kDotHeight = 8.0f;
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
    gRadarScaleX = (-kBoxBorder * s * 2.0f + kBoxWidth * s) / kFeetAcross;
    gRadarScaleY = (-kBoxBorder * t * 2.0f + kBoxHeight * t) / kFeetAlong;
    // The sums in double, as the box edges were placed.
    gRadarCentreX = static_cast<float>(static_cast<double>(l.safe_left) + 0.0 * s +
                                       0.5 * static_cast<double>(kBoxWidth * s) +
                                       0.5 * static_cast<double>(-kDotWidth * s));
    gRadarCentreY = static_cast<float>(static_cast<double>(l.safe_top + kBoxTop * t + kDotRow * t) +
                                       0.5 * static_cast<double>(-kDotHeight * t));
}

} // namespace cvn
