#include "scene/ResetWorld.h"

#include "scene/Blits.h"
#include "scene/WorldObjects.h"

namespace cvn {

void ResetWorld(GameHost* /*host*/)
{
    // STAND-IN for the rest of the world reset (the polygon instance list,
    // the views and screen cameras, and keeping the host for the game's input
    // reset), which comes with the views and the polygon render system.
    ClearBlits();
    ResetObjects();
}

} // namespace cvn
