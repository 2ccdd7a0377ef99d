/*
 * Drives one countdown digit. The constructor creates the blit and stamps the clock start. Each
 * Update sizes and centres the blit from the current step, then sets the step from elapsed clock
 * time, and removes the blit once the grow, hold and shrink steps have all passed. A call draws
 * with the step from the call before, so the first call draws at step 0, which is zero size.
 */
#include "game/frontend/kit/Countdown.h"

#include "core/GameClock.h"
#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

constexpr double kStepsPerMs = 0.045;
constexpr std::int32_t kCountdownBlinkBit = 0x4;

} // namespace

Countdown::Countdown(std::string_view texture, int x_, int y_, int width_, int height_,
                     int grow_steps_, int hold_steps_, int shrink_steps_, bool blink_)
    : x(x_), y(y_), width(width_), height(height_), grow_steps(grow_steps_),
      hold_steps(hold_steps_), shrink_steps(shrink_steps_), blink(blink_ ? 1 : 0),
      blit(CreateBlit(texture, x_, y_, kFindWarn)),
      start_time(gClockNowMs.load(std::memory_order_relaxed))
{
}

bool Countdown::Update()
{
    if (!blit) {
        return false;
    }
    // Raising both counts to at least 1 keeps the divisions below from dividing by zero.
    const std::int32_t grow = std::max(grow_steps, 1);
    const std::int32_t shrink = std::max(shrink_steps, 1);
    std::int32_t drawnWidth = 0;
    std::int32_t drawnHeight = 0;
    // Example: with grow 10, hold 20, shrink 10 and width 100, step 5 draws 50 wide, steps 10 to
    // 29 draw 100, and step 35 draws 100 * (40 - 35) / 10 = 50.
    if (step < grow + hold_steps) {
        const std::int32_t k = std::min(step, grow);
        drawnHeight = height * k / grow;
        drawnWidth = width * k / grow;
        // Blinking starts only after full size is reached. Bit 2 of the step flips hidden every
        // four steps, and hidden keeps its last value through the shrink.
        if (step > grow && blink != 0) {
            blit->hidden = (step & kCountdownBlinkBit) != 0 ? 1 : 0;
        }
    } else {
        const std::int32_t r = grow + hold_steps + shrink - step;
        drawnHeight = height * r / shrink;
        drawnWidth = width * r / shrink;
    }
    blit->width = static_cast<float>(drawnWidth);
    blit->height = static_cast<float>(drawnHeight);
    blit->x = static_cast<float>(x) + static_cast<float>(width - drawnWidth) * 0.5f;
    blit->y = static_cast<float>(y) + static_cast<float>(height - drawnHeight) * 0.5f;
    blit->Commit();
    const double elapsed = gClockNowMs.load(std::memory_order_relaxed) - start_time;
    // At 0.045 steps a millisecond, 1000 ms elapsed gives step 45. The clamp keeps the cast to
    // int32 in range.
    step = static_cast<std::int32_t>(std::clamp(std::round(elapsed * kStepsPerMs), -1.0e9, 1.0e9));
    if (step >= grow + hold_steps + shrink) {
        Release();
        return false;
    }
    return true;
}

void Countdown::Release()
{
    if (blit) {
        RemoveBlit(blit);
        blit.reset();
    }
}

} // namespace cvn
