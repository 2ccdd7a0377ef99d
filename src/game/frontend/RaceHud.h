#pragma once
// STAND-IN for the race HUD: showing it, the radio overlay and the track map's
// name reset come with the HUD work; each call is recorded.

namespace cvn {

void ShowRaceHud();
void ShowRadioOverlay();
// STAND-IN until the race HUD lands: takes the HUD down (recorded).
void HideRaceHud();
void ResetTrackMapName();

} // namespace cvn
