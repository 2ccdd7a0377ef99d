#include "scene/Blits.h"

namespace cvn {

void ResetBlits() {}

} // namespace cvn
