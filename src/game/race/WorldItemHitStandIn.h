#pragma once
// STAND-IN for the world items' hit entry point (it belongs with the world
// items, which do not offer it yet): the link's object-hit handler calls it
// with the item index and the car slot. It records the calls so tests can see
// what the link passed on; checking the item index is the world items' job.

#include <cstdint>
#include <vector>

namespace cvn {

// Runs the item's hit callback with the car slot and disarms the item.
void RunWorldItemCallback(std::int16_t item, std::int16_t slot);

struct WorldItemHit
{
    std::int16_t item;
    std::int16_t slot;
};

[[nodiscard]] const std::vector<WorldItemHit>& RecordedWorldItemHits();
void ResetWorldItemHitStandIn();

} // namespace cvn
