#include "game/race/WorldItems.h"

namespace cvn {

// STAND-IN for the world items and track object behaviours: no item reacts to
// a car until they come.
void CheckWorldTriggers(std::int16_t) {}

} // namespace cvn
