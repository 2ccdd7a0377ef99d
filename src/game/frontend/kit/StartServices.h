#pragma once
// Small services of the select and start screens that several screens share:
// the start-by-pedal detector, the 10 ms spacing of sound commands, and the
// big 3-2-1 picture before a race. (The lamp blinker is input/LampBlink.h,
// the solo-practice test core/GameShared.h.)
//
// Unlike the arcade: WaitTenMs gives up after 200 ms of steady time when the clock
// thread has stopped, so a frame that holds the simulation mutex never hangs.

#include "game/frontend/kit/Countdown.h"

#include <array>
#include <cstdint>
#include <memory>

namespace cvn {

// The start countdown's digits 1, 2 and 3.
inline constexpr std::array<const char*, 3> kCountdownTextures{"COUNTDOWN1", "COUNTDOWN2",
                                                               "COUNTDOWN3"};
inline constexpr std::int16_t kPedalReleased = 272;
inline constexpr std::int16_t kPedalPressed = 2731;

extern std::uint8_t gPedalArmed;
// The countdown value whose sound played last; -1 none.
extern std::int32_t gLastCountdownSound;
extern std::unique_ptr<Countdown> gStartCountdown;

// poll false arms and reports true. Otherwise true once the accelerator went
// to kPedalReleased or below and then to kPedalPressed or above.
bool PollPedalStart(bool poll);
void ArmPedalStart(bool armed);
// Spaces consecutive sound commands of a frame by 10 ms of game clock.
void WaitTenMs();
// Shows, advances or replaces the countdown picture of gRaceCountdown; false
// takes it away.
void ShowStartCountdown(bool show);

// Detector armed off, no picture, no sound played (for tests and the game reset).
void ResetStartServices();

} // namespace cvn
