#include "game/race/LinkEvents.h"

namespace cvn {

std::uint32_t gLinkGroup = kNoLinkGroup;

// STAND-IN for the link group agreement: with no other cabinet there is no
// group to agree on until the link events come.
std::uint32_t UpdateLinkGroup(std::int32_t, std::int32_t)
{
    return gLinkGroup;
}

// STAND-IN for the race settings broadcast (see UpdateLinkGroup).
void BroadcastRaceSettings() {}

void ResetLinkEvents()
{
    gLinkGroup = kNoLinkGroup;
}

} // namespace cvn
