#include "game/race/WorldItemHitStandIn.h"

namespace cvn {
namespace {

std::vector<WorldItemHit> gHits;

} // namespace

// STAND-IN for the world items' hit entry point (see the header).
void RunWorldItemCallback(std::uint32_t item, std::uint32_t car)
{
    gHits.push_back({item, car});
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
