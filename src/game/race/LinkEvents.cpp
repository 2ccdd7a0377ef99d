#include "game/race/LinkEvents.h"

namespace cvn {
namespace {

std::vector<SentLinkEvent> gSentEvents;

} // namespace

std::uint32_t gLinkGroup = kNoLinkGroup;

// STAND-IN for the link group agreement: with no other cabinet there is no
// group to agree on until the link events come.
std::uint32_t UpdateLinkGroup(std::int32_t, std::int32_t)
{
    return gLinkGroup;
}

// STAND-IN for the race settings broadcast (see UpdateLinkGroup).
void BroadcastRaceSettings() {}

// STAND-IN for the link events: the event is only recorded; with no
// transport it never comes back to its handler.
void SendLinkEvent(std::uint16_t event, std::span<const LinkEventItem> items)
{
    gSentEvents.push_back({event, {items.begin(), items.end()}});
}

const std::vector<SentLinkEvent>& SentLinkEvents()
{
    return gSentEvents;
}

void ResetLinkEvents()
{
    gSentEvents.clear();
    gLinkGroup = kNoLinkGroup;
}

} // namespace cvn
