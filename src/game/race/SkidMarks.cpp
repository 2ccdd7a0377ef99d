#include "game/race/SkidMarks.h"

namespace cvn {

// STAND-IN for the skid mark pool: it comes with tyre smoke and skid marks;
// until then a race load has nothing to reset.
void ResetSkidMarks() {}

} // namespace cvn
