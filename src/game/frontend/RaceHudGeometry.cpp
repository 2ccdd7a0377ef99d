/*
 * Recomputing the track-map frame after a size change does nothing yet.
 */
#include "game/frontend/RaceHudGeometry.h"

namespace cvn {

void UpdateMapFrameGeometry() {}

} // namespace cvn
