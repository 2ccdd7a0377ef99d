#pragma once
// STAND-IN for the attract sequencer (GameMode 0): the sequencer's pages,
// music and start detection come with the attract work. Until then the frame
// step runs what a test scripts (for example a game start) and the reset puts
// back the words the rest of the game reads.

#include <cstdint>
#include <functional>

namespace cvn {

// The attract sequence shows its wait page.
extern std::uint8_t gAttractWaitPage;

void UpdateAttract();
void ResetAttract();

// What each UpdateAttract frame does; empty does nothing.
extern std::function<void()> gAttractStandInStep;

} // namespace cvn
