#pragma once
// Where the race HUD's radar box sits on the screen: the scale from feet around
// the viewed car to radar pixels and the window position of the viewed car's
// dot, over the HUD layout. Follows every drawable-size change.
//
// Kept from the arcade: the box shows 206.24 ft across and 480 ft along the
// car, with the car's dot 42 design units below the box top, so far more road
// shows behind the car than ahead.

namespace cvn {

// The radar box and its car dots, in HUD pixels before scaling.
inline constexpr float kRadarBoxWidth = 64.0f;
inline constexpr float kRadarBoxHeight = 256.0f;
inline constexpr float kRadarBoxTop = 60.0f;
inline constexpr float kRadarDotWidth = 7.0f;
inline constexpr float kRadarDotHeight = 8.0f;

// Radar pixels per foot across and along the viewed car (along is negative:
// ahead is up).
extern float gRadarScaleX;
extern float gRadarScaleY;
// Window position of the viewed car's radar dot.
extern float gRadarCentreX;
extern float gRadarCentreY;

// Recomputes the radar box from the current HUD layout (after a size change,
// once the screen layouts were recomputed).
void UpdateMapFrameGeometry();

} // namespace cvn
