#pragma once
// STAND-IN for car select (GameMode 2): the screen, its carousel and the car
// choice come with the car select work. UpdateCarSelect runs what a test
// scripts; UpdateCarSelectConfirm does what the confirmed choice leads to:
// the link race start, the loading screen of the race (which submits the
// race's load job) and GameMode 7.

#include <functional>

namespace cvn {

void UpdateCarSelect();
void UpdateCarSelectConfirm();

// What each UpdateCarSelect frame does; empty does nothing.
extern std::function<void()> gCarSelectStandInStep;

} // namespace cvn
