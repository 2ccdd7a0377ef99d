#include "scene/Blits.h"

namespace cvn {

void ResetBlits() {}

// STAND-IN for emptying the blit list, which comes with the blits themselves.
void ClearBlits() {}

} // namespace cvn
