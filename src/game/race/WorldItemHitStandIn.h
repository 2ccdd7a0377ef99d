#pragma once
// STAND-IN for the world items' hit entry point (it belongs with the world
// items in WorldItems.h, which does not offer it yet): the link's object-hit
// handler calls it with the item index and the car slot as the message
// carries them. It records the calls so tests can see what the link passed
// on; checking the item index is the world items' job.

#include <cstdint>
#include <vector>

namespace cvn {

// Runs the item's hit callback with the car slot and disarms the item.
void RunWorldItemCallback(std::uint32_t item, std::uint32_t car);

struct WorldItemHit
{
    std::uint32_t item;
    std::uint32_t car;
};

[[nodiscard]] const std::vector<WorldItemHit>& RecordedWorldItemHits();
void ResetWorldItemHitStandIn();

} // namespace cvn
