#pragma once
// The steering wheel as the game reads it: a filtered position in fixed point
// (2048 full right lock, -2048 full left) and the wheel as a selector of n menu
// items. The selector's hysteresis holds an item until the wheel is a full
// half-step past its boundary, but only while the remembered half-step lies in
// the left half of the range, and one memory serves every caller whatever its
// n: both quirks are the arcade's and are kept. No steering force reaches any
// device.
//
// Threads: the simulation tick runs UpdateWheelPosition, the main thread the
// selections and the name entry's FilterWheelPosition; both hold the
// simulation mutex when they filter, so the filter takes no lock of its own.

#include <atomic>
#include <cstdint>

namespace cvn {

inline constexpr int32_t kWheelFullLock = 2048;

// The filtered position, stored by the simulation tick.
extern std::atomic<int16_t> gWheelPosition;

// The filter back to the centre.
void ResetWheelPosition();
// One filter step, for the simulation tick to store in gWheelPosition.
[[nodiscard]] int16_t UpdateWheelPosition();
// One filter step: the position follows the sampled wheel at most 20 units
// behind and creeps the last 20 units one unit per call.
[[nodiscard]] int16_t FilterWheelPosition();
// The item 0..n-1 under gWheelPosition, with hysteresis; k divides the range
// (the items span -2048/k .. 2048/k). n and k must be at least 1.
[[nodiscard]] int GetWheelSelection(int n, int k);
// The same without hysteresis and without state.
[[nodiscard]] int GetWheelSelectionRaw(int n, int k);

// The filter and the selector memory back to their start (for tests).
void ResetWheelSelectorState();

} // namespace cvn
