#pragma once
// The race simulation's 5 ms step, run by the simulation thread with the
// simulation mutex held.

namespace cvn {

// Until the race simulation is part of the build a tick has nothing to step.
void SimTick();

} // namespace cvn
