/*
 * Turns the sampled wheel value into the filtered fixed-point position and maps that position onto
 * menu items. The filter state and the selector's remembered half-step are file globals that
 * persist between calls and are shared by every caller.
 */
#include "input/WheelPosition.h"

#include "input/CabinetInputs.h"
#include "input/InputRounding.h"

#include <algorithm>
#include <cstdlib>

namespace cvn {
namespace {

constexpr float kWheelScale = 2048.0f;
// The most the filter lags behind the wheel.
constexpr int32_t kFilterLag = 20;

std::atomic<int16_t> gFilterPosition{0};
int32_t gLastHalfStep = 0;

// The half-step 0..2n-1 under the wheel; divisions truncate towards zero.
int32_t HalfStepUnderWheel(int n, int k)
{
    const int32_t q = kWheelFullLock / k;
    const int32_t step = 2 * q / (2 * n);
    const int32_t h = (gWheelPosition.load(std::memory_order_relaxed) + q) / step;
    return std::clamp(h, 0, 2 * n - 1);
}

// Wrapping 16-bit arithmetic, as the arcade's.
int16_t Wrap16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

} // namespace

std::atomic<int16_t> gWheelPosition{0};

void ResetWheelPosition()
{
    gFilterPosition.store(0, std::memory_order_relaxed);
}

int16_t UpdateWheelPosition()
{
    return FilterWheelPosition();
}

int16_t FilterWheelPosition()
{
    const int16_t raw = RoundScaled(gWheelValue.load(std::memory_order_relaxed), kWheelScale);
    int16_t position = gFilterPosition.load(std::memory_order_relaxed);
    // The difference wraps like the arcade's 16-bit subtraction. Raw 100 at position 50 jumps to
    // 80; raw 100 at position 90 moves to 91.
    const int16_t d = Wrap16(raw - position);
    if (d > kFilterLag) {
        position = Wrap16(raw - kFilterLag);
    } else if (d < -kFilterLag) {
        position = Wrap16(raw + kFilterLag);
    } else if (d != 0) {
        position = Wrap16(position + (d > 0 ? 1 : -1));
    }
    gFilterPosition.store(position, std::memory_order_relaxed);
    return position;
}

int GetWheelSelection(int n, int k)
{
    const int32_t h = HalfStepUnderWheel(n, k);
    // Keeps the remembered item when the new half-step is adjacent. For example, with n 4, a
    // remembered half-step 2 and a new one 1, the result stays item 1 instead of 0.
    if (gLastHalfStep < n && std::abs(gLastHalfStep - h) <= 1) {
        return gLastHalfStep / 2;
    }
    gLastHalfStep = h;
    return h / 2;
}

int GetWheelSelectionRaw(int n, int k)
{
    return HalfStepUnderWheel(n, k) / 2;
}

void ResetWheelSelectorState()
{
    ResetWheelPosition();
    gWheelPosition.store(0);
    gLastHalfStep = 0;
}

} // namespace cvn
