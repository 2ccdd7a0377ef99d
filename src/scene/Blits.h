#pragma once
// The 2D screen elements drawn over the world.

namespace cvn {

// After the drawable size changed: every element with an animation recomputes
// its placement. There are no elements until the 2D layer is part of the build.
void ResetBlits();

// Empties the list of elements.
void ClearBlits();

} // namespace cvn
