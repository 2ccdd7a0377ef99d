/*
 * Computes the three global layouts from the window size and the HUD bias; SetScreenLayout only
 * passes through to ComputeScreenLayout.
 */
#include "scene/ScreenLayout.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace cvn {

ScreenLayout gScreenLayoutFull{};
ScreenLayout gScreenLayout43{};
ScreenLayout gScreenLayoutHud{};

namespace {

constexpr float kSafeLeftTop = 5.0f;
constexpr float kSafeRightBottom = 10.0f;
constexpr float kNarrowestTestedAspect = 1.3333334f;

// An area of the given width, starting at left and ending as far from the right edge. Safe margins
// are taken inside it. Top and bottom span the window, and the centre is always the window's
// centre.
ScreenLayout Area(float w, float h, float width, float left, float scaleX, float scaleY)
{
    const float right = w - left;
    return {width,
            h,
            left + kSafeLeftTop,
            right - kSafeRightBottom,
            kSafeLeftTop,
            h - kSafeRightBottom,
            left,
            right,
            0.0f,
            h,
            w / 2.0f,
            h / 2.0f,
            scaleX,
            scaleY};
}

} // namespace

void SetScreenLayout(uint32_t width, uint32_t height, float hudPositionBias)
{
    ComputeScreenLayout(width, height, hudPositionBias);
}

void ComputeScreenLayout(uint32_t width, uint32_t height, float hudPositionBias)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (w / h < kNarrowestTestedAspect) {
        spdlog::warn("Untested screen aspect ratio: {:d} by {:d}", width, height);
    }
    // Bias outside 0..1 is clamped.
    const float b = std::clamp(hudPositionBias, 0.0f, 1.0f);
    // Width of a 4:3 area of the window's height: 1920×1080 gives t = 512·1080/384 = 1440.
    const float t = kDesignWidth * h / kDesignHeight;
    // Bias 0 gives the 4:3 width and 1 the full width; 0.5 at 1920×1080 gives 1680, with the area
    // starting at 120.
    const float hudWidth = (1.0f - b) * t + b * w;
    // Equal to h/384, so the 4:3 and HUD areas scale both axes alike.
    const float scaleX43 = t / kDesignWidth;
    const float scaleY = h / kDesignHeight;

    gScreenLayoutFull = Area(w, h, w, 0.0f, w / kDesignWidth, scaleY);
    // At 1920×1080 the 4:3 area starts at (1920 - 1440)/2 = 240.
    gScreenLayout43 = Area(w, h, t, (w - t) / 2.0f, scaleX43, scaleY);
    gScreenLayoutHud = Area(w, h, hudWidth, (w - hudWidth) / 2.0f, scaleX43, scaleY);
}

} // namespace cvn
