#pragma once
// Where the race HUD's track map sits on the screen.

namespace cvn {

// Recomputes the track-map frame from the current screen layout after a size
// change. The HUD is not part of the build yet, so there is nothing to move.
void UpdateMapFrameGeometry();

} // namespace cvn
