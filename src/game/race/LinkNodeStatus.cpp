#include "game/race/LinkNodeStatus.h"

namespace cvn {

LinkNode gLinkNodes[kLinkNodeCount];

// STAND-IN for the link node status: no status packet is sent or read until
// it comes.
void UpdateLinkStatus() {}

} // namespace cvn
