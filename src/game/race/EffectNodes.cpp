#include "game/race/EffectNodes.h"

namespace cvn {

// STAND-IN for the effect node pool: the pool and its lists come with the
// effect nodes; until then a race load has no pool to reset.
void InitEffectNodePool() {}

} // namespace cvn
