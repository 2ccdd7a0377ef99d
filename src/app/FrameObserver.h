#pragma once
// A hook for programs that run the game inside their own process (the
// whole-game test, the race frame benchmark): called on the main thread at
// the end of every frame, once it was presented. Returning false ends the
// main loop as a quit request would. The program itself sets none.

#include <functional>

namespace cvn {

using FrameObserver = std::function<bool()>;

// Replaces the observer; an empty one removes it.
void SetFrameObserver(FrameObserver observer);
// Runs the observer; true without one.
[[nodiscard]] bool ObserveFrame();

} // namespace cvn
