#include "game/race/LinkNodeStatus.h"

namespace cvn {

LinkNode gLinkNodes[kLinkNodeCount];

} // namespace cvn
