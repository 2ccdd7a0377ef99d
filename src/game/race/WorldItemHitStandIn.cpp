#include "game/race/WorldItemHitStandIn.h"

namespace cvn {
namespace {

std::vector<WorldItemHit> gHits;

} // namespace

// STAND-IN for the world items' hit entry point (see the header).
void RunWorldItemCallback(std::int16_t item, std::int16_t slot)
{
    gHits.push_back({item, slot});
}

const std::vector<WorldItemHit>& RecordedWorldItemHits()
{
    return gHits;
}

void ResetWorldItemHitStandIn()
{
    gHits.clear();
}

} // namespace cvn
