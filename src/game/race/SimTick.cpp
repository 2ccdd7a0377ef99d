#include "game/race/SimTick.h"

namespace cvn {

void SimTick() {}

} // namespace cvn
