#pragma once
// Back to an empty world: the game reset and every change of the world's
// behaviour table start from here.

namespace cvn {

class GameHost;

// A non-null host is kept as gApplication; the views back to their defaults,
// the world object table emptied, the clear colour black.
void ResetViewsAndObjects(GameHost* host);
// The blits, the polygon instances, the views and objects; every screen
// camera at the origin with a 45-degree field of view. The game reset passes
// its host; the scene changes pass none.
void ResetWorld(GameHost* host = nullptr);
// View 0 at 90 degrees with view parameter 0.3; a fixed light from above left.
void SetDefaultViewAndLight();

} // namespace cvn
