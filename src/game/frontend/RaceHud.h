#pragma once
// STAND-IN for the race HUD: showing it, the radio overlay and the track map's
// name reset come with the HUD work; each call is recorded.

namespace cvn {

void ShowRaceHud();
void ShowRadioOverlay();
void ResetTrackMapName();

} // namespace cvn
