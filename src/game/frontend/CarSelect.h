#pragma once
// STAND-IN for car select (GameMode 2): the screen, its carousel and the car
// choice come with the car select work. UpdateCarSelect runs what a test
// scripts; UpdateCarSelectConfirm does what the confirmed choice leads to:
// the link race start, the loading screen of the race (which submits the
// race's load job) and GameMode 7.

#include <cstdint>
#include <functional>

namespace cvn {

void UpdateCarSelect();
void UpdateCarSelectConfirm();

// What each UpdateCarSelect frame does; empty does nothing.
extern std::function<void()> gCarSelectStandInStep;

// STAND-IN home of car select's colour names (the game-over screen's winner
// text) until the car select work lands: 0..8 name the paint colours, any
// other value gives "??????".
[[nodiscard]] const char* CarColourName(std::uint8_t colour);

} // namespace cvn
